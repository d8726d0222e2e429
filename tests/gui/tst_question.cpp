/*
 * Tests a modal yes/no question: which button gives which answer, what is written to the settings,
 * and how the dialog looks and reacts to Return and to links. The question blocks its caller, so
 * each test first starts a polling timer with whenShown(), then asks, and the timer acts on the
 * dialog from inside its event loop. The test then checks the returned answer, whether a dialog
 * was seen, and in some cases the stored keys. The settings are shared by the tests and cleared
 * before each one.
 */
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/secondinstance.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "unusedaddress.h"

// The yes/no question and its remembered answer. The dialog is modal, so a timer finds it once
// it is up and answers it the way a user would.
class TestQuestion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyIsTheTitleHash_data();
    void keyIsTheTitleHash();
    void answers_data();
    void answers();
    void rememberedAnswerShowsNothing();
    void returnKey_data();
    void returnKey();
    void looksOfTheDialog_data();
    void looksOfTheDialog();
    void linksOpenThroughTheDesktop();

private:
    // Runs action on the question dialog as soon as it shows, while the timer lives; shown tells
    // whether one did.
    template<typename Action>
    static std::unique_ptr<QTimer> whenShown(Action action, bool *shown);
    static QSettings *store() { return Tools::instance()->settings(); }

    // Lives as long as the test object and is not emptied in init(), so a second test that opens a
    // link would upset the count in linksOpenThroughTheDesktop().
    RecordingDesktopServices m_desktop;
};

// The caller must keep the returned timer until the question has returned, as destroying it ends
// the polling. The flag must outlive the timer, so callers declare it first.
template<typename Action>
std::unique_ptr<QTimer> TestQuestion::whenShown(Action action, bool *shown)
{
    *shown = false;
    std::unique_ptr<QTimer> timer(new QTimer);
    QElapsedTimer clock;
    clock.start();
    QTimer *poll = timer.get();
    // Captures by value because the timer fires after this function has returned; its locals are
    // gone by then.
    QObject::connect(poll, &QTimer::timeout, [=]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Keeps polling for up to 10 s. After that it stops with the flag still false, and the
        // test fails on its own check of the flag.
        if (!dialog && clock.elapsed() < 10000)
            return;
        // Stops before acting: the action can run events while the dialog is still up, and another
        // tick would then start it a second time.
        poll->stop();
        if (!dialog)
            return;
        *shown = true;
        action(dialog);
        // A failed check inside the action must not leave the modal dialog running.
        if (QTest::currentTestFailed())
            dialog->reject();
    });
    timer->start(20);
    return timer;
}

void TestQuestion::init()
{
    store()->clear();
}

void TestQuestion::keyIsTheTitleHash_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    // Each step multiplies the hash by 31 and adds the next character: 97 * 961 + 98 * 31 + 99 =
    // 93217 + 3038 + 99 = 96354.
    QTest::newRow("abc") << "abc"
                         << "Questions/96354";
    QTest::newRow("empty") << ""
                           << "Questions/0";
    QTest::newRow("wraps at 32 bits") << "Confirm deletion"
                                      << "Questions/1194637646";
    // Above 2147483647, so a signed 32-bit hash would print as -853311331 instead.
    QTest::newRow("unsigned") << "Are you sure?"
                              << "Questions/3441655965";
    // The last letter is one UTF-16 unit but two UTF-8 bytes, so hashing bytes would give another
    // key.
    QTest::newRow("UTF-16 units") << QString::fromUtf8("Potwierdź") << "Questions/694155082";
}

void TestQuestion::keyIsTheTitleHash()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(Tools::questionKey(title), key);
}

void TestQuestion::answers_data()
{
    QTest::addColumn<bool>("allowRemember");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("yes") << false << 0 << false << "&Yes" << true << QStringList();
    QTest::newRow("no") << false << 0 << false << "&No" << false << QStringList();
    // The box is ticked here as well, so this also shows that closing the dialog leaves nothing
    // behind.
    QTest::newRow("closed counts as no") << true << 0 << true << "close" << false << QStringList();
    QTest::newRow("remembered yes")
            << true << 0 << true << "&Yes" << true << QStringList{"Questions/96354"};
    // Only a yes is remembered; a stored no would answer every later question of that title
    // without asking.
    QTest::newRow("remembered no stores nothing")
            << true << 0 << true << "&No" << false << QStringList();
    QTest::newRow("unticked yes stores nothing")
            << true << 0 << false << "&Yes" << true << QStringList();
    // Mode 1 uses a fixed key instead of the title's hash, and the value is inverted: a remembered
    // yes is stored as false, meaning do not ask again.
    QTest::newRow("closing question")
            << true << 1 << true << "&Yes" << true << QStringList{"Main/AskBeforeClose"};
}

void TestQuestion::answers()
{
    QFETCH(bool, allowRemember);
    QFETCH(int, mode);
    QFETCH(bool, tick);
    QFETCH(QString, button);
    QFETCH(bool, result);
    QFETCH(QStringList, stored);
    bool shown;
    const auto answer = whenShown(
            [=](QDialog *dialog) {
                auto *box = dialog->findChild<QCheckBox *>();
                // A failure here returns from the lambda only. whenShown() then rejects the
                // dialog, so the question still comes back.
                QCOMPARE(box != nullptr, allowRemember);
                if (box && tick)
                    QTest::mouseClick(box, Qt::LeftButton);
                // Not a button's text: this row closes the window itself.
                if (button == QLatin1String("close")) {
                    dialog->close();
                    return;
                }
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == button)
                        QTest::mouseClick(b, Qt::LeftButton);
                }
            },
            &shown);

    QCOMPARE(Tools::askQuestion(
                     QStringLiteral("abc"), QStringLiteral("Sure?"), false, allowRemember, mode),
             result);

    QVERIFY(shown);
    // Compares the whole store, which init() emptied, so a key written by mistake under any other
    // name fails too.
    QCOMPARE(store()->allKeys(), stored);
    if (mode == 1 && !stored.isEmpty())
        QCOMPARE(store()->value(stored.first()), QVariant(false));
    QSettings onDisk(store()->fileName(), QSettings::IniFormat);
    QCOMPARE(onDisk.allKeys(), stored);
}

void TestQuestion::rememberedAnswerShowsNothing()
{
    // The stored yes counts in both modes, even though the question is asked with remembering not
    // allowed.
    for (int mode : {0, 1}) {
        store()->setValue(QStringLiteral("Questions/96354"), true);
        bool shown;
        const auto answer = whenShown([](QDialog *dialog) { dialog->reject(); }, &shown);
        QVERIFY(Tools::askQuestion(QStringLiteral("abc"), QStringLiteral("?"), true, false, mode));
        // Gives the 20 ms timer several ticks, so that a dialog left open would be noticed before
        // the flag is read.
        QTest::qWait(100);
        QVERIFY(!shown);
    }
}

void TestQuestion::returnKey_data()
{
    QTest::addColumn<bool>("secondInstance");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("result");

    QTest::newRow("a question answers yes") << false << "abc" << true;
    // Return must not start a second program on the same task file.
    QTest::newRow("second instance answers no") << true << "Kavro is already running" << false;
}

void TestQuestion::returnKey()
{
    QFETCH(bool, secondInstance);
    QFETCH(QString, title);
    QFETCH(bool, result);
    QString shownTitle;
    bool shown;
    const auto answer = whenShown(
            [&shownTitle](QDialog *dialog) {
                shownTitle = dialog->windowTitle();
                // As a window manager would: the active window's focus takes the key.
                QApplication::setActiveWindow(dialog);
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                                Qt::Key_Return);
            },
            &shown);

    // The second-instance question brings its own title, so for that row the title is only
    // compared with what was shown.
    const bool yes = secondInstance ? askForSecondInstance()
                                    : Tools::askQuestion(title, QStringLiteral("Sure?"));

    QVERIFY(shown);
    QCOMPARE(shownTitle, title);
    QCOMPARE(yes, result);
}

void TestQuestion::looksOfTheDialog_data()
{
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("picture");
    QTest::newRow("question") << false << ":/Kavro/question_big";
    QTest::newRow("warning") << true << ":/Kavro/warning";
}

void TestQuestion::looksOfTheDialog()
{
    QFETCH(bool, warning);
    QFETCH(QString, picture);
    bool shown;
    const auto answer = whenShown(
            [=](QDialog *dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Title"));
                QPushButton *yes = nullptr;
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    // The default button is the one Return presses, so its text tells what Return
                    // answers.
                    if (b->isDefault())
                        yes = b;
                }
                QVERIFY(yes);
                QCOMPARE(yes->text(), QStringLiteral("&Yes"));
                // QImage compares formats as well as pixels, so both sides are converted to the
                // same one.
                const QImage expected
                        = QPixmap(picture).toImage().convertToFormat(QImage::Format_ARGB32);
                bool pictureShown = false;
                for (QLabel *label : dialog->findChildren<QLabel *>()) {
                    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
                    if (!pixmap.isNull())
                        pictureShown = pixmap.toImage().convertToFormat(QImage::Format_ARGB32)
                                == expected;
                }
                QVERIFY(pictureShown);
                dialog->grab().save(QCoreApplication::applicationDirPath() + "/question-"
                                    + QTest::currentDataTag() + ".png");
                // Return takes the default button and ends the modal call with yes, which the
                // check after the lambda expects.
                QTest::keyClick(dialog, Qt::Key_Return);
            },
            &shown);
    QVERIFY(Tools::askQuestion(
            QStringLiteral("Title"), QStringLiteral("<b>Really?</b>"), warning, true));
    QVERIFY(shown);
}

void TestQuestion::linksOpenThroughTheDesktop()
{
    // The link asks the web host for a session first.
    UnusedAddress::pointAtNoService(store());
    bool shown;
    const auto answer = whenShown(
            [](QDialog *dialog) {
                auto *text = dialog->findChild<QLabel *>(QStringLiteral("text"));
                QVERIFY(text);
                // Emits the label's signal directly, which spares finding the spot where the link
                // is drawn. The call is made in the same thread, before the dialog is rejected.
                QVERIFY(QMetaObject::invokeMethod(
                        text, "linkActivated", Q_ARG(QString, "http://kavro.test/payments.html")));
                dialog->reject();
            },
            &shown);
    Tools::askQuestion(QStringLiteral("Too many users on this account."),
                       QStringLiteral("<a href=\"http://kavro.test/payments.html\">Buy</a>"));
    QVERIFY(shown);
    // One click must open one address, and it must go out even though no service answers the
    // request for a session. The link gains a guid parameter on the way.
    QCOMPARE(m_desktop.urls.size(), 1);
    QCOMPARE(m_desktop.urls.at(0).toString(),
             QStringLiteral("http://kavro.test/payments.html?guid="));
}

QTEST_MAIN(TestQuestion)
#include "tst_question.moc"
