/*
 * Drives the real main window through logins against a peer process and checks the message boxes
 * raised, the stored settings, the session record and the lines the peer logged. One peer is
 * started for the whole run, and its ports go into the settings before a test logs in. Each test
 * row then gets fresh recorders and a silent anonymous login, and only after that a window, so the
 * form is there to type into. The peer's log keeps growing from test to test, so counts are
 * compared with an earlier count or rely on the order of the tests.
 */
#include <QtTest>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <memory>

#include "app/kavro.h"
#include "app/loginform.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/accountinfo.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "widgets/win7label.h"

namespace {

using Message = RecordingMessages::Message;

QSettings *store()
{
    return Tools::instance()->settings();
}

// Gives yyyy-MM-dd, the form that both the last account field and the expected expiry text use.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// login:password:userId:flags:rights:transferLeft:points[:status[:recordVersion[:deleteKey
// [:maxUploadSize[:premiumExpiry]]]]]
QStringList accounts()
{
    // In "today", the five colons after the points leave status, recordVersion, deleteKey and
    // maxUploadSize empty, so the date lands in premiumExpiry. The eighth field, where given, is
    // the login status that the names of the loginResults rows begin with: 6 for maintenance, 7
    // for busy, 0 for broken.
    return {"anonymous:anonymous:1000:5:3:0:0",
            "free:free:1001:1:3:5000:12",
            "premium:premium:1002:2:3:900:3",
            "today:today:1003:2:3:900:3:::::" + today(),
            "expired:expired:1004:2:3:1536:3:::::2020-01-01",
            "maintenance:m:1005:1:3:0:0:6",
            "busy:b:1006:1:3:0:0:7",
            "broken:x:1007:1:3:0:0:0"};
}

// Leaves the last member of Message at its default; the question in loginResults_data sets it to
// true and so is written out in full.
Message box(const QString &title, const QString &text)
{
    return {RecordingMessages::Box, Messages::Information, title, text};
}

// Counts the close events its objects receive.
class CloseWatcher : public QObject
{
public:
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // False lets the event go on to the watched object, so the window still closes as it would
        // without the watcher.
        return false;
    }
};

} // namespace

// Lets lists of messages serve as a test data column. The macro has to stand outside any
// namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(QList<RecordingMessages::Message>)

class TestLoginForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared, with init() and cleanup() around
    // each data row. The order matters: loginResults expects no "logout-others " line so far,
    // tooManySessionsEndsTheOthers expects exactly one, and forcedLogout ends the session.
    void initTestCase();
    void init();
    void cleanup();
    void promptAnswersByKey_data();
    void promptAnswersByKey();
    void loginResults_data();
    void loginResults();
    void connectionErrorAddsNoBox();
    void tooManySessionsEndsTheOthers();
    void logoutFromAccountWindow();
    void forcedLogout_data();
    void forcedLogout();

private:
    QLineEdit *edit(const char *name) const;
    QWidget *typeAndAsk(const QString &login, const QString &password);
    // The LoginForm object outlives the bar it shows: after a login with a real account, form()
    // and links() are expected to be null while login() must still be found. These helpers
    // dereference their way down, so they need a live m_window.
    LoginForm *login() const { return m_window->findChild<LoginForm *>(); }
    TransparentToolBar *loginForm() const { return login()->form(); }
    MyHeaderButton *loginLinks() const { return login()->links(); }

    PeerProcess m_peer;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    // Declared last so that it is destroyed first, while the recorders and the peer still exist;
    // cleanup() keeps the same order.
    std::unique_ptr<Kavro> m_window;
};

void TestLoginForm::initTestCase()
{
    QStringList arguments{"--login-ports", "0", "--web-port", "0"};
    for (const QString &account : accounts())
        arguments << "--account" << account;
    QVERIFY(m_peer.start(arguments));
    // Takes what follows the first space, so "web-port 40123" gives "40123". An empty line gives
    // an empty port, which the next check catches.
    const QString webPort = m_peer.waitFor("web-port ").section(' ', 1);
    QVERIFY(!webPort.isEmpty());
    store()->setValue("Connection/LoginHost", m_peer.address());
    store()->setValue("Connection/LSPort", m_peer.port(0));
    store()->setValue("Connection/WebHost", m_peer.address() + ':' + webPort);
}

// Every test starts as the program does without remembered credentials: anonymous, with the
// form in the window.
void TestLoginForm::init()
{
    resetSharedState();
    // forcedLogout checks that this file exists at the end, which proves something only if it was
    // gone at the start.
    QFile::remove(Tools::dataFilePath(QStringLiteral("tasks.bin")));
    store()->remove("Main/UserData");
    storedUserData.clear();
    closingApplication = false;
    exitRequested = false;
    // The recorders come before the login and the window, so that nothing either of them raises
    // goes unrecorded.
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    UserAuth anonymous(QStringLiteral("anonymous"), QStringLiteral("anonymous"));
    // Tests compare the complete list of recorded messages, so this preparatory login must not add
    // a box of its own.
    anonymous.setSilent(true);
    // Connected before Login() so that the signal cannot be lost, however early it comes.
    QSignalSpy spy(&anonymous, &UserAuth::loginStatus);
    anonymous.Login();
    QVERIFY(spy.wait(10000));
    QVERIFY(sessionRecord.accountFlags & AccountFlag::Anonymous);
    m_window = std::make_unique<Kavro>();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // typeAndAsk() reads the application's focus widget, which exists only while one of its
    // windows is active.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(loginForm() && loginForm()->isVisible());
    QVERIFY(loginLinks());
}

void TestLoginForm::cleanup()
{
    // After a forced logout the client reads nothing more on its connection; and the window's
    // quit, with no loop running, would end every later local loop at once, until a loop of
    // the application's own has run.
    if (exitRequested) {
        m_peer.command("drop");
        // The quit has to arrive inside the loop: the zero timer fires once exec() is running and
        // makes it return straight away.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    m_window.reset();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// Usable only while the form is in the window, since loginForm() is dereferenced; the result is
// null if no line edit has that object name.
QLineEdit *TestLoginForm::edit(const char *name) const
{
    return loginForm()->findChild<QLineEdit *>(QLatin1String(name));
}

// Returns the "Yes" button, which has the focus.
QWidget *TestLoginForm::typeAndAsk(const QString &login, const QString &password)
{
    QTest::keyClicks(edit("loginEdit"), login);
    QTest::keyClicks(edit("passEdit"), password);
    QTest::keyClick(edit("passEdit"), Qt::Key_Return);
    // The label is recognised by its text. Nothing waits between the Return key and this search,
    // so the question has to be up as soon as the key has been handled.
    Win7Label *question = nullptr;
    for (Win7Label *label : m_window->findChildren<Win7Label *>()) {
        if (label->text() == QLatin1String("Remember password?"))
            question = label;
    }
    // Null means the question was not found, does not glow or sits in a hidden parent; callers
    // must check the result before sending it keys.
    if (!question || !question->isGlowForced() || !question->parentWidget()->isVisible())
        return nullptr;
    return QApplication::focusWidget();
}

void TestLoginForm::promptAnswersByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("remembered");

    QTest::newRow("Return is yes") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape is no") << int(Qt::Key_Escape) << false;
}

// A premium login from the form: the form and its links go, the credentials stay or go.
void TestLoginForm::promptAnswersByKey()
{
    QFETCH(int, key);
    QFETCH(bool, remembered);

    // Stands for credentials kept from before: "yes" must replace them and "no" must remove them,
    // so both answers leave a visible change.
    store()->setValue("Main/UserData", QStringLiteral("earlier"));
    // QPointer becomes null when its object is deleted, so the wait below ends only when the bar
    // and the links are really destroyed, not merely hidden.
    QPointer<TransparentToolBar> form = loginForm();
    QPointer<MyHeaderButton> links = loginLinks();
    QWidget *yes = typeAndAsk("premium", "premium");
    QVERIFY(yes);
    QCOMPARE(qobject_cast<QPushButton *>(yes)->text(), QStringLiteral("Yes"));
    QTest::keyClick(yes, Qt::Key(key));

    QTRY_VERIFY_WITH_TIMEOUT(!form && !links, 10000);
    QCOMPARE(sessionRecord.login, QStringLiteral("premium"));
    QCOMPARE(m_messages->titles(), QStringList{"Logged in successfully"});
    // The credentials in memory are set whichever answer was given; the answer decides only
    // whether the settings keep them.
    QCOMPARE(UserAuth(storedUserData).login(), QStringLiteral("premium"));
    QCOMPARE(store()->contains("Main/UserData"), remembered);
    if (!remembered)
        return;
    QCOMPARE(store()->value("Main/UserData").toString(), storedUserData);

    // The next start logs in once, with what it remembered.
    m_window.reset();
    const int before = m_peer.lines().size();
    m_window = std::make_unique<Kavro>(nullptr, Kavro::FullStartup);
    m_peer.command("release");
    QVERIFY(m_window->isEnabled());
    // Only lines logged after the restart are looked at. An anonymous login would match the
    // pattern too, so a size of one also shows that none came before the remembered one.
    const QStringList logins = m_peer.lines().mid(before).filter(QRegularExpression("^login "));
    QCOMPARE(logins.size(), 1);
    QVERIFY2(logins.first().startsWith("login premium 1 "), qPrintable(logins.first()));
    QVERIFY(!loginForm());
}

void TestLoginForm::loginResults_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<Message>>("boxes");
    QTest::addColumn<bool>("loggedIn");

    // Data functions run before init(), so there is no window or recorder here yet, but
    // initTestCase() has already stored the web host.
    const QString web = store()->value("Connection/WebHost").toString();
    const QString done = QStringLiteral("Logged in successfully");
    const QString expires = QStringLiteral("Logged in successfully. Premium account expires after "
                                           "<b style=\"color: green;\">%1</b>.<br />Happy "
                                           "file-sharing!");
    QTest::newRow("0 unknown error")
            << "broken"
            << "x"
            << QList<Message>{box("Unknown error",
                                  "Unknown error occurred. Try again in few minutes.")}
            << false;
    QTest::newRow("1 free")
            << "free"
            << "free"
            << QList<Message>{box(done,
                                  "Logged in successfully as free account. Free account has "
                                  "bandwidth limit and you can download only one file at once. "
                                  "<br />If you want to download files with no limits, buy "
                                  "premium account at <a href=\"http://"
                                          + web + "/\">" + web + "</a>. <br /> ")}
            << true;
    // The premium account is set up without an expiry date, and the text is expected to name the
    // day 30 days from now.
    QTest::newRow("1 premium")
            << "premium"
            << "premium"
            << QList<Message>{box(
                       done, expires.arg(QDate::currentDate().addDays(30).toString("yyyy-MM-dd")))}
            << true;
    QTest::newRow("1 premium expiring today")
            << "today"
            << "today" << QList<Message>{box(done, expires.arg(today()))} << true;
    // The account has 1536 bytes left, and 1536 / 1024 = 1.5, shown with two decimals as 1.50
    // using the locale's decimal separator. With the expiry in the past, the transfer left takes
    // the place of the date.
    QTest::newRow("1 premium expired")
            << "expired"
            << "expired"
            << QList<Message>{box(done,
                                  "Logged in successfully. You have <b style=\"color: "
                                  "green;\">"
                                          + QLocale().toString(1.5, 'f', 2)
                                          + " KB</b> transfer left.<br />Happy file-sharing!")}
            << true;
    QTest::newRow("1 anonymous") << "anonymous"
                                 << "anonymous" << QList<Message>() << true;
    QTest::newRow("3 empty password")
            << "free"
            << "" << QList<Message>{box("Enter login and password", "Both fields must be filled!")}
            << false;
    QTest::newRow("4 unknown user")
            << "nobody"
            << "x" << QList<Message>{box("Incorrect login", "Username not found in our database.")}
            << false;
    QTest::newRow("5 wrong password") << "free"
                                      << "nope"
                                      << QList<Message>{box("Incorrect login or password",
                                                            "Login and password doesn't match.")}
                                      << false;
    QTest::newRow("6 maintenance")
            << "maintenance"
            << "m"
            << QList<Message>{box("Server unavailable",
                                  "Kavro's servers are being maintenanced. They will be online "
                                  "as soon as possible. Please be patient.")}
            << false;
    const Message question{RecordingMessages::RememberedQuestion,
                           Messages::Information,
                           "Too many users on this account.",
                           "Maximum number of users logged in simultaneously to this account "
                           "has been exceed. In order to login from this computer, all other "
                           "users has to be logged out. Do you want to do that?",
                           true};
    // Covers only the refusal; tooManySessionsEndsTheOthers accepts the same question.
    QTest::newRow("7 too many sessions, no") << "busy"
                                             << "b" << QList<Message>{question} << false;
}

void TestLoginForm::loginResults()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QList<Message>, boxes);
    QFETCH(bool, loggedIn);

    store()->setValue("Main/UserData", QStringLiteral("earlier"));
    m_messages->answers = {false};
    // The peer has already logged init()'s anonymous login and those of earlier rows, so only the
    // growth from here on counts.
    const int requests = m_peer.count("login ");
    edit("loginEdit")->setText(login);
    edit("passEdit")->setText(password);
    QPointer<QLineEdit> pass = edit("passEdit");
    // The slot is called by name, and invokeMethod() returns false if no method matches the name
    // and argument. False asks not to remember, which is why a successful login must drop
    // "earlier" from the settings.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "Login", Q_ARG(bool, false)));
    // The field is locked while a request is under way. An empty password is turned down before
    // anything is sent, so there is no lock to see.
    QVERIFY(password.isEmpty() || !pass->isEnabled());

    // A login with a real account closes the form.
    QTRY_VERIFY_WITH_TIMEOUT(!pass || pass->isEnabled(), 10000);
    QCOMPARE(m_messages->messages, boxes);
    QCOMPARE(m_peer.count("login "), requests + (password.isEmpty() ? 0 : 1));
    // A failed login must leave the earlier credentials untouched.
    QCOMPARE(!store()->contains("Main/UserData"), loggedIn);
    QCOMPARE(m_peer.count("logout-others "), 0);
    if (loggedIn)
        QCOMPARE(UserAuth(storedUserData).login(), login);
    else
        QCOMPARE(pass->text(), password);
    const bool anonymous = sessionRecord.accountFlags & AccountFlag::Anonymous;
    // A failed login leaves the anonymous session from init() in place. For "free" with the right
    // password, loggedIn is true and the name differs, so the session must not be anonymous and
    // the form must go.
    QCOMPARE(anonymous, !loggedIn || login == QLatin1String("anonymous"));
    QTRY_COMPARE(bool(loginForm()), anonymous);
    QCOMPARE(bool(loginLinks()), anonymous);
    if (anonymous)
        QVERIFY(edit("loginEdit")->isEnabled());
}

// The login itself tells the user that the host does not answer; the form only comes back.
void TestLoginForm::connectionErrorAddsNoBox()
{
    SimulatedTime time;
    m_peer.command("hold");
    edit("loginEdit")->setText("free");
    edit("passEdit")->setText("free");
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "Login", Q_ARG(bool, true)));
    // Time may move on only once the request has reached the peer; otherwise the wait for an
    // answer might not have begun.
    QVERIFY(!m_peer.waitFor("login free ").isEmpty());
    time.advance(30000);

    QCOMPARE(m_messages->titles(), QStringList{"Kavro server"});
    QVERIFY(edit("passEdit")->isEnabled());
    QCOMPARE(edit("passEdit")->text(), QStringLiteral("free"));
    // Remembering was asked for, but without a completed login nothing may be stored.
    QVERIFY(!store()->contains("Main/UserData"));
    QVERIFY(sessionRecord.accountFlags & AccountFlag::Anonymous);
    // The peer is shared by the whole run, so later tests need it answering again.
    m_peer.command("release");
}

void TestLoginForm::tooManySessionsEndsTheOthers()
{
    m_messages->answers = {true};
    QWidget *yes = typeAndAsk("busy", "b");
    QVERIFY(yes);
    QTest::keyClick(yes, Qt::Key_Return);
    const QString line = m_peer.waitFor("logout-others ");
    // Takes the second word of the line, the user id, which is 1006 for "busy" in accounts().
    QCOMPARE(line.section(' ', 1, 1), QStringLiteral("1006"));
    QTRY_VERIFY(edit("passEdit")->isEnabled());

    // A later answer shows that nothing else was sent meanwhile.
    edit("loginEdit")->setText("nobody");
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "Login", Q_ARG(bool, false)));
    // The two messages are the question and the box for the unknown user.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->messages.size(), 2, 10000);
    QCOMPARE(m_peer.count("logout-others "), 1);
    QVERIFY(sessionRecord.accountFlags & AccountFlag::Anonymous);
}

// The account window asks for the relogin by name; with nothing remembered it is anonymous,
// and the form comes back.
void TestLoginForm::logoutFromAccountWindow()
{
    QWidget *yes = typeAndAsk("free", "free");
    QVERIFY(yes);
    QTest::keyClick(yes, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!loginForm(), 10000);
    QVERIFY(store()->contains("Main/UserData"));

    // The window deletes itself on closing, and the QPointer turning null is how the test sees
    // that it closed.
    QPointer<AccountInfo> account = new AccountInfo(m_window.get());
    account->setAttribute(Qt::WA_DeleteOnClose);
    account->show();
    // Earlier anonymous logins, init()'s among them, are in the log already, so the relogin shows
    // as exactly one more.
    const int logins = m_peer.count("login anonymous ");
    QTest::mouseClick(account->form().logoutButton, Qt::LeftButton);
    QVERIFY(!store()->contains("Main/UserData"));
    QTRY_VERIFY_WITH_TIMEOUT(loginForm(), 10000);
    QVERIFY(!account);
    QCOMPARE(m_peer.count("login anonymous "), logins + 1);
    QVERIFY(sessionRecord.accountFlags & AccountFlag::Anonymous);
    QVERIFY(loginForm()->isVisible());
    // The one box comes from the login as "free"; the anonymous relogin adds none.
    QCOMPARE(m_messages->titles(), QStringList{"Logged in successfully"});
}

void TestLoginForm::forcedLogout_data()
{
    QTest::addColumn<bool>("inTray");

    QTest::newRow("window shown") << false;
    QTest::newRow("window in the tray") << true;
}

// Last: the fake service ends the session for good.
void TestLoginForm::forcedLogout()
{
    QFETCH(bool, inTray);

    if (inTray) {
        emit m_window->signalPlaceToTray();
        QTRY_VERIFY(m_window->isHidden());
    }
    // A top-level window unrelated to the main one, to show that the forced logout closes other
    // windows as well.
    QWidget other;
    other.show();
    CloseWatcher watcher;
    // Installed after the window has gone to the tray, so that step cannot add to the count. Qt
    // drops a destroyed filter by itself, so the watcher may go before the window does.
    m_window->installEventFilter(&watcher);
    m_peer.command("sysmsg 192");

    QTRY_VERIFY_WITH_TIMEOUT(exitRequested, 10000);
    QVERIFY(closingApplication);
    QVERIFY(QFile::exists(Tools::dataFilePath(QStringLiteral("tasks.bin"))));
    QCOMPARE(m_messages->messages.size(), 1);
    const Message shown = m_messages->messages.at(0);
    QCOMPARE(shown.icon, Messages::Critical);
    QCOMPARE(shown.title, QStringLiteral("Error!"));
    QVERIFY2(shown.text.endsWith("keep occuring contact us at support@kavro.invalid"),
             qPrintable(shown.text));
    // Exactly one close event is expected, even when the window is already hidden in the tray.
    QCOMPARE(watcher.closes, 1);
    QVERIFY(!other.isVisible());
    QVERIFY(!m_window->isVisible());
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestLoginForm)
#include "tst_loginform.moc"
