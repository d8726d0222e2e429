#include <memory>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QLocale>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "core/tools.h"
#include "dialogs/settings.h"
#include "recordingdesktopservices.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

QVariantMap storedValues()
{
    QVariantMap values;
    for (const QString &key : store()->allKeys())
        values.insert(key, store()->value(key));
    return values;
}

} // namespace

// The dialog's frame: six pages in list and stack order, no key written and no signal sent
// while it opens, and a re-translation that keeps the page shown.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void openingWritesNothing_data();
    void openingWritesNothing();
    void pageListSwitchesPages();
    void retranslationKeepsThePage();
    void closeDuringAWaitWaitsForItsEnd_data();
    void closeDuringAWaitWaitsForItsEnd();

private:
    RecordingDesktopServices m_desktop;
};

void TestSettings::initTestCase()
{
    Tools::instance()->installTranslators();
}

void TestSettings::cleanup()
{
    Tools::instance()->loadTranslations(QLocale::English, QString());
    store()->clear();
}

void TestSettings::openingWritesNothing_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::newRow("empty store") << QVariantMap();
    QTest::newRow("values set") << QVariantMap{{"Main/StartMinimized", true},
                                               {"Connection/DownloadSpeedLimit", 50},
                                               {"Shutdown/DownloadShutdownAction", 3}};
}

void TestSettings::openingWritesNothing()
{
    QFETCH(QVariantMap, stored);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        store()->setValue(it.key(), it.value());
    const QVariantMap before = storedValues();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });

    Settings dialog(nullptr, false);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < dialog.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = dialog.metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal
            && method.enclosingMetaObject() == &Settings::staticMetaObject)
            spies.emplace_back(new QSignalSpy(&dialog, method));
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.filter("No matching signal").isEmpty(), qPrintable(warnings.join('\n')));
    QCOMPARE(int(spies.size()), 7);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();

    QVERIFY(dialog.isReady());
    QCOMPARE(storedValues(), before);
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
}

void TestSettings::pageListSwitchesPages()
{
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    QCOMPARE(dialog.windowType(), Qt::Window);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!dialog.testAttribute(Qt::WA_QuitOnClose));
    const QStringList texts
            = {"General", "Connection", "Notifications", "Appearance", "Feeds", "Shutdown"};
    const QList<QWidget *> pages
            = {form.page_2, form.page_3, form.page_4, form.page_7, form.page_6, form.page_5};
    QCOMPARE(form.listWidget->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(form.listWidget->item(i)->text(), texts.at(i));
        QCOMPARE(form.stackedWidget->widget(i), pages.at(i));
    }
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_2);
    form.listWidget->setCurrentRow(5);
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_5);
    form.listWidget->clearSelection();
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_5);
}

void TestSettings::retranslationKeepsThePage()
{
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    form.listWidget->setCurrentRow(2);
    Tools::instance()->loadTranslations(QLocale::Polish, QString());
    dialog.retranslate();
    QVERIFY(dialog.isReady());
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_4);
    QVERIFY(form.listWidget->selectedItems().isEmpty());
    QCOMPARE(form.listWidget->item(0)->text(), QString("Ogólne"));
    QCOMPARE(dialog.windowTitle(), QString("Ustawienia"));
}

void TestSettings::closeDuringAWaitWaitsForItsEnd_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close") << false;
    QTest::newRow("Escape") << true;
}

// A slot's local event loop runs the deferred delete that a close posts inside it; held back,
// the close comes once the slot is done with the dialog.
void TestSettings::closeDuringAWaitWaitsForItsEnd()
{
    QFETCH(bool, escape);
    QPointer<Settings> dialog = new Settings(nullptr, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->beginWait();
    QEventLoop wait;
    QTimer::singleShot(0, dialog, [&] {
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QTimer::singleShot(0, &wait, &QEventLoop::quit);
    });
    wait.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(dialog && dialog->isVisible(), "the dialog outlives the wait");

    dialog->endWait();
    QTRY_VERIFY(dialog.isNull());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
