/*
 * Checks that the login form's row of links slides open while one of the form's edits has focus
 * and closes when focus leaves the form. init() builds a fresh window holding the form and one
 * edit outside it; the test then moves focus between them, watching the row's height go from 0 to
 * 20 and back. Last it clicks the two labels and compares the addresses collected in m_desktop.
 */
#include <QtTest>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "app/loginform.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "unusedaddress.h"

namespace {

constexpr int SlideMs = 600;
// A busy machine may run a slide's frames late.
constexpr int SlideDeadlineMs = 10000;

QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

// The anonymous account's login form on a bare window, without the rest of the window or a
// service: the row of links under its edits.
class TestLoginFormLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void linkRowFollowsFocus();

private:
    QLineEdit *edit(const char *name) const;

    RecordingDesktopServices m_desktop;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_elsewhere = nullptr;
    LoginForm *m_login = nullptr;
};

void TestLoginFormLinks::init()
{
    // The settings are shared through Tools::instance(), so values left by an earlier run are
    // dropped before the form is built.
    store()->clear();
    UnusedAddress::pointAtNoService(store());
    m_window = std::make_unique<QWidget>();
    auto *row = new QHBoxLayout(m_window.get());
    m_elsewhere = new QLineEdit;
    row->addWidget(m_elsewhere);
    m_login = new LoginForm(m_window.get());
    m_login->build(row);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // setFocus() takes effect only in the active window, and the whole test is driven by focus.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(m_login->form() && m_login->form()->isVisible());
}

QLineEdit *TestLoginFormLinks::edit(const char *name) const
{
    return m_login->form()->findChild<QLineEdit *>(QLatin1String(name));
}

void TestLoginFormLinks::linkRowFollowsFocus()
{
    QPointer<MyHeaderButton> links = m_login->links();
    QCOMPARE(links->size(), QSize(180, 0));
    edit("loginEdit")->setFocus();
    QVERIFY(links->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(links->size(), QSize(180, 20), SlideDeadlineMs);
    const QPoint form = m_login->form()->mapTo(m_window.get(), QPoint(0, 0));
    QCOMPARE(links->pos(), form + QPoint(-13, 22));

    edit("passEdit")->setFocus();
    // Waits a fixed time instead of polling: the size is right already, so a poll would pass
    // before a mistaken closing slide had begun.
    QTest::qWait(SlideMs);
    QCOMPARE(links->size(), QSize(180, 20));

    m_elsewhere->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(links->size(), QSize(180, 0), SlideDeadlineMs);

    const QList<QLabel *> labels = links->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    // Click order decides the order of the recorded addresses.
    for (QLabel *label : labels)
        QTest::mouseClick(label, Qt::LeftButton);
    const QString site = "http://" + store()->value("Connection/WebHost").toString();
    QCOMPARE(labels.at(0)->text(), QStringLiteral("Remind password"));
    QCOMPARE(m_desktop.urls,
             QList<QUrl>({QUrl(site + "/lost_password.html"), QUrl(site + "/signup.html")}));
}

QTEST_MAIN(TestLoginFormLinks)
#include "tst_loginformlinks.moc"
