/*
 * Builds a main window with buildQuietWindow() and checks what it shows for a given account, set
 * of stored settings, page or language. Table-driven tests hold the expected state as short texts,
 * and helpers such as mainBarText(), smallMenuText(), tabsText() and look() read the live widgets
 * back into the same wording, so a failed comparison prints a readable difference. The window
 * draws on state outside itself, namely sessionRecord, the settings of Tools::instance() and
 * FileServerList, so a test fills in what the window must see at its start before calling build().
 * init() and cleanup() reset that state around each row. Later changes are driven through slots
 * called by name, signals, actions or tab choices, and queued events are processed where a result
 * only appears after them.
 */
#include <QtTest>

#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QWidgetAction>
#include <functional>
#include <memory>
#include <vector>

#include "app/accountstate.h"
#include "app/kavro.h"
#include "app/listtabs.h"
#include "app/loginform.h"
#include "app/statusbarcontroller.h"
#include "app/windowtoolbars.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "paintcounter.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "widgets/charttoolbar.h"
#include "widgets/myheaderbutton.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/mytabbar.h"
#include "widgets/mytoolbutton.h"
#include "widgets/mytoolseparator.h"
#include "widgets/tabsstretch.h"
#include "widgets/win7label.h"
#include "windowfixtures.h"

using namespace WindowFixtures;

namespace {

// Kept as qint32 so that combinations such as Premium | Limited fit the qint32 columns of
// accountChange_data(); QTest checks the type of a streamed value against its column.
const qint32 Anonymous = AccountFlag::Anonymous;
const qint32 Limited = AccountFlag::BandwidthLimited;
const qint32 Premium = AccountFlag::Premium;
const qint32 Down = RightsFlag::CanDownload;
const qint32 Up = RightsFlag::CanUpload;
const qint32 Moderator = RightsFlag::Moderator;

// init() stores this host in the settings, and the limit tool tips are expected to end with it.
const char WebHost[] = "files.kavro.test";
// Only the start of the tip, up to the blank before the host. accounts() checks it with
// startsWith() and checks the host separately with endsWith().
const char PremiumLimitTip[]
        = "You ran out of transfer and download bandwidth has been limited. Transfer renews daily "
          "at 00:00, but you can buy additional transfer packages at ";
const char FreeLimitTip[]
        = "Download bandwidth is limited for free account. If you want to download files with no "
          "limits, buy premium account at ";
// Unlike the two texts above, this one is compared in full, with WebHost appended in
// accounts_data().
const char StatusLimitTip[]
        = "Free account has download speed limit. If you want to download files without limits, "
          "buy premium account at ";
// A marker that accounts() puts into the limit box. If it is still there after an update, the
// update left the tool tip alone; if it is gone, the update wrote its own text.
const char KeptTip[] = "set by the status bar";
// Given to FileServerList before the window is built and expected back as the limit box's maximum.
// It must differ from the 102400 expected for the other rows, or the two outcomes could not be
// told apart.
const int AccountDownloadLimit = 100;

// The buttons the two menus may carry: the action, the word the tables use, the small menu's
// picture.
struct Button
{
    const char *action;
    const char *word;
    const char *icon;
};

// An action missing from this table is not skipped by the readers: mainBarText() shows its object
// name and smallMenuText() shows the widget's class in parentheses. An unexpected button therefore
// fails the comparison and names itself.
const Button Buttons[] = {
        {"actionDodaj_plik", "download", "menu_download"},
        {"actionWyslij_plik", "upload", "menu_upload"},
        {"actionWznow", "resume", "menu_start"},
        {"actionWstrzymaj", "pause", "menu_pause"},
        {"actionUsun", "delete", "menu_delete"},
        {"actionUstawienia", "settings", "menu_settings"},
        {"actionAccount_Information", "account", "menu_account_info"},
        {"actionDodaj_transfer", "transfer", "menu_add_transfer"},
        {"actionPanel_moderatora", "moderator", "menu_moderator"},
};

// Matches by object name, so renaming an action in the form means changing the table too. Returns
// null for an action the table does not list, which includes separators.
const Button *buttonOfAction(const QAction *action)
{
    for (const Button &button : Buttons) {
        if (action->objectName() == QLatin1String(button.action))
            return &button;
    }
    return nullptr;
}

// Loads a picture from the resources in a fixed pixel format. QImage treats images of different
// formats as unequal even when they look the same, so both sides of a comparison are converted to
// this one.
QImage picture(const QString &name)
{
    return QPixmap(QStringLiteral(":/Kavro/") + name)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Turns the main bar into words, for example "download upload | resume pause delete | settings".
// Separators here are plain separator actions, and they are tested first because they have no
// entry in the table.
QString mainBarText(Kavro &window)
{
    QStringList words;
    for (const QAction *action : window.findChild<WindowToolBars *>()->mainToolBar()->actions()) {
        const Button *button = buttonOfAction(action);
        words << (action->isSeparator() ? QStringLiteral("|")
                          : button      ? QLatin1String(button->word)
                                        : action->objectName());
    }
    return words.join(QLatin1Char(' '));
}

// A QWidgetAction brings its own widget, which is taken directly; for other actions the bar is
// asked for the widget it made. The result can be null, and the callers allow for that.
QWidget *widgetOf(QToolBar *bar, QAction *action)
{
    if (auto *widgetAction = qobject_cast<QWidgetAction *>(action))
        return widgetAction->defaultWidget();
    return bar->widgetForAction(action);
}

// The small menu as words; a button whose picture is not its action's shows as "word?".
QString smallMenuText(Kavro &window)
{
    QToolBar *menu = window.findChild<WindowToolBars *>()->smallMenu();
    QStringList words;
    for (QAction *action : menu->actions()) {
        QWidget *widget = widgetOf(menu, action);
        // The small menu's separators are widgets of their own type, so isSeparator() on the
        // action would not find them.
        if (dynamic_cast<MyToolSeparator *>(widget)) {
            words << QStringLiteral("|");
            continue;
        }
        auto *toolButton = dynamic_cast<MyToolButton *>(widget);
        // The button is identified by the action it carries itself, not by the bar's action, which
        // may be no more than the wrapper that holds the widget.
        const Button *button = toolButton ? buttonOfAction(toolButton->action()) : nullptr;
        if (!button) {
            words << QStringLiteral("(%1)").arg(widget ? widget->metaObject()->className()
                                                       : "no widget");
            continue;
        }
        // Compares pixels, so a button with the right action but the wrong picture turns into
        // "pause?" instead of "pause" and fails the comparison of the whole menu.
        const bool samePicture = toolButton->pixmap(Qt::ReturnByValue)
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                == picture(QLatin1String(button->icon));
        words << QLatin1String(button->word) + (samePicture ? "" : "?");
    }
    return words.join(QLatin1Char(' '));
}

// Recognises both kinds of separator, the plain action and the MyToolSeparator widget, so one
// check serves both bars. An empty bar counts as not ending with a separator.
bool endsWithSeparator(QToolBar *bar)
{
    const QList<QAction *> actions = bar->actions();
    return !actions.isEmpty()
            && (actions.last()->isSeparator()
                || dynamic_cast<MyToolSeparator *>(widgetOf(bar, actions.last())));
}

// Joins the tab texts in their order, for example "Downloads, Uploads". A bar without tabs gives
// an empty text, which is what rows without transfer rights expect.
QString tabsText(const MyTabBar *bar)
{
    QStringList texts;
    for (int index = 0; index < bar->count(); ++index)
        texts << bar->tabText(index);
    return texts.join(QLatin1String(", "));
}

// QIcon has no comparison of its own, so both icons are drawn at the same size and their pixels
// are compared.
bool tabIconIs(const MyTabBar *bar, int index, const QString &name)
{
    const QSize size(16, 16);
    return bar->tabIcon(index).pixmap(size).toImage()
            == QIcon(QStringLiteral(":/Kavro/") + name).pixmap(size).toImage();
}

// Writes to the settings object the application itself uses, not to a copy. init() clears it, so a
// value set here lasts for one row only.
void setSetting(const QString &key, const QVariant &value)
{
    Tools::instance()->settings()->setValue(key, value);
}

QVariant setting(const QString &key)
{
    return Tools::instance()->settings()->value(key);
}

// Used both for the expiry given to the session and for the date in the expected tool tip, so that
// the two agree. A date relative to today keeps the premium account from expiring as time passes.
QDate premiumUntil()
{
    return QDate::currentDate().addDays(30);
}

// One account of the table. The status bar's columns join these fields.
struct AccountRow
{
    // Combinations of the flag constants above; build() takes them together with rights to create
    // the window for this account.
    qint32 flags = 0;
    qint32 rights = 0;
    // Expected result of mainBarText(). It is separate from smallMenu because the two bars differ
    // for an account without transfer rights.
    QString mainBar;
    QString smallMenu;
    // Expected result of tabsText() for the bar of running transfers; empty when the account may
    // neither download nor upload.
    QString activeTabs;
    QString finishedTabs;
    // False when the account has neither transfer right; the stacked lists must then be hidden.
    bool listsShown = true;
    // The start of the limit box's tool tip; empty: the box keeps the tool tip it had.
    QString limitTip;
    // The status bar's account label, and the limit box once the status bar has filled it.
    QString accountLabel;
    // Empty for the anonymous account. The free account's tip has the points alone, and the
    // premium one has the expiry date, the transfer left and the points.
    QString accountTip;
    // Expected after updateLimitSpinBox() has run, not directly after the window is built.
    int limitMaximum = 0;
    // One of three values: KeptTip when the update must not touch the tip, the full status bar
    // text, or an empty text when the update must clear it.
    QString statusLimitTip;
};

} // namespace

// Lets QTest store the row in a QVariant, which addColumn() and QFETCH need. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(AccountRow)

class TestKavroWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before and cleanup() after each run of a test function, and a function
    // with a _data partner runs once per row. Each row therefore gets its own window and clean
    // settings.
    void init();
    void cleanup();
    void accounts_data();
    void accounts();
    void accountChange_data();
    void accountChange();
    void loginFieldsReturnWhenTheLoginEnds();
    void appearance_data();
    void appearance();
    void appearanceRepaints();
    void glassNeedsComposition();
    void settingsOpenOnce();
    void pageSwitch_data();
    void pageSwitch();
    void stackChangeIsIgnored();
    void languageChange();
    void writtenTextsFollowTheLanguage();

private:
    // Returns a bool instead of checking the window itself, because a failed QVERIFY only leaves
    // the function it stands in. The test has to write QVERIFY(build()) so that it stops before
    // using a null window.
    bool build(qint32 flags = Premium, qint32 rights = Down | Up)
    {
        return (m_window = buildQuietWindow(flags, rights)) != nullptr;
    }
    bool build(const AccountRow &row) { return build(row.flags, row.rights); }
    void appear(Settings::SkinElement element, int param);
    QString look() const;
    QString place(QToolBar *bar) const;

    // Members are destroyed in reverse order, so with m_window declared last the window goes first
    // and the recording services outlive it, in the same order as in cleanup().
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<Kavro> m_window;
};

// The services are in place before a test builds its window. Clearing the settings makes the
// window start from its defaults, so WebHost has to be stored after the clearing, not before.
void TestKavroWindow::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    resetSharedState();
    Tools::instance()->settings()->clear();
    setSetting(QStringLiteral("Connection/WebHost"), QLatin1String(WebHost));
}

// The window is destroyed while the recording services still exist, so anything it calls on them
// in its destructor finds a live object. resetCloseFlags() waits until the window is gone.
void TestKavroWindow::cleanup()
{
    resetSharedState();
    m_window.reset();
    resetCloseFlags();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// Crosses four kinds of account with two moderator states and four sets of rights, which gives 32
// rows. The expected texts are put together from the parts each of these contributes.
void TestKavroWindow::accounts_data()
{
    QTest::addColumn<AccountRow>("row");

    // The account of accounts(): 5000 bytes of transfer left, 12 points, premium until a date.
    const QString transfer
            = QStringLiteral("Transfer left: <b style=\"color: green;\">4.88 KB</b>");
    const QString points = QStringLiteral("Collected points: <b style=\"color: green;\">12</b>");
    const QString premium
            = QStringLiteral(
                      "Premium account expires: <b style=\"color: green;\">%1</b><br />%2<br />%3")
                      .arg(premiumUntil().toString(QStringLiteral("yyyy-MM-dd")), transfer, points);
    // What the kind of account contributes whatever its rights are. beforeSeparator and
    // afterSeparator are the buttons on either side of the last separator: the account button for
    // everyone but the anonymous user, and the transfer button for limited accounts that are
    // logged in.
    struct Kind
    {
        const char *name;
        qint32 flags;
        QString beforeSeparator;
        QString afterSeparator;
        QString limitTip;
        QString accountLabel;
        QString accountTip;
    };
    const Kind kinds[] = {
            {"anonymous", Anonymous | Limited, "", "", FreeLimitTip, "Free account", ""},
            {"free and limited",
             Limited,
             "account",
             "transfer",
             FreeLimitTip,
             "Free account",
             points},
            {"premium", Premium, "account", "", "", transfer, premium},
            {"premium and limited",
             Premium | Limited,
             "account",
             "transfer",
             PremiumLimitTip,
             "Limited account",
             premium},
    };
    // What the transfer rights contribute. The two leads differ only in the last row: without
    // rights the main bar still begins with its separator, while the small menu begins directly
    // with "resume".
    struct Rights
    {
        const char *name;
        qint32 rights;
        QString mainLead;
        QString smallLead;
        QString activeTabs;
        QString finishedTabs;
    };
    const Rights rightsRows[] = {
            {"both",
             Down | Up,
             "download upload |",
             "download upload |",
             "Downloads, Uploads",
             "Downloaded, Uploaded"},
            {"download", Down, "download |", "download |", "Downloads", "Downloaded"},
            {"upload", Up, "upload |", "upload |", "Uploads", "Uploaded"},
            {"none", 0, "|", "", "", ""},
    };
    // Account buttons, a separator, the limited and moderator buttons; never a separator last.
    const auto bar = [](const QString &lead, const Kind &kind, bool moderator) {
        QStringList words{lead,
                          QStringLiteral("resume pause delete | settings"),
                          kind.beforeSeparator,
                          QStringLiteral("|"),
                          kind.afterSeparator,
                          moderator ? QStringLiteral("moderator") : QString()};
        // Parts that do not apply are empty and must go before the join, since each would leave a
        // double blank. Removing them also lets words.last() find a trailing separator.
        words.removeAll(QString());
        if (words.last() == QLatin1String("|"))
            words.removeLast();
        return words.join(QLatin1Char(' '));
    };
    for (const Kind &kind : kinds) {
        for (const bool moderator : {false, true}) {
            for (const Rights &rights : rightsRows) {
                AccountRow row;
                row.flags = kind.flags;
                row.rights = rights.rights | (moderator ? Moderator : 0);
                row.mainBar = bar(rights.mainLead, kind, moderator);
                row.smallMenu = bar(rights.smallLead, kind, moderator);
                row.activeTabs = rights.activeTabs;
                row.finishedTabs = rights.finishedTabs;
                // Moderator is left out on purpose: a moderator without transfer rights still sees
                // no lists.
                row.listsShown = rights.rights != 0;
                row.limitTip = kind.limitTip;
                row.accountLabel = kind.accountLabel;
                row.accountTip = kind.accountTip;
                // Only an upload right alone shows an uploads page first.
                const bool limitedDownloads = (kind.flags & Limited) && rights.rights != Up;
                // For example, a limited account with both rights gets a maximum of 100, while the
                // same account with the upload right alone gets 102400. A limited account without
                // rights counts as limited downloads as well.
                row.limitMaximum = limitedDownloads ? AccountDownloadLimit : 102400;
                // An unlimited account keeps the marker, a limited one that starts on downloads
                // gets the full text with the host, and a limited one with uploads alone has its
                // tip cleared.
                row.statusLimitTip = !(kind.flags & Limited) ? KeptTip
                        : limitedDownloads ? QLatin1String(StatusLimitTip) + QLatin1String(WebHost)
                                           : "";
                QTest::addRow("%s%s, %s", kind.name, moderator ? " moderator" : "", rights.name)
                        << row;
            }
        }
    }
}

// Checks one account in three stages that build on each other: the state after the start, the
// effect of retranslateTexts(), and the effect of updateLimitSpinBox(). The limit box's tool tip
// carries over from stage to stage, so their order matters.
void TestKavroWindow::accounts()
{
    QFETCH(AccountRow, row);
    // The session data and the download limit are set before build(), so the window finds them
    // from the start.
    sessionRecord.transferLeft = 5000;
    sessionRecord.points = 12;
    if (row.flags & Premium)
        sessionRecord.premiumExpiry = premiumUntil();
    FileServerList::instance()->setAccountDownloadLimit(AccountDownloadLimit);
    QVERIFY(build(row));
    Kavro &window = *m_window;

    QCOMPARE(mainBarText(window), row.mainBar);
    QCOMPARE(smallMenuText(window), row.smallMenu);
    QVERIFY(!endsWithSeparator(window.findChild<WindowToolBars *>()->mainToolBar()));
    QVERIFY(!endsWithSeparator(window.findChild<WindowToolBars *>()->smallMenu()));

    QCOMPARE(tabsText(window.findChild<ListTabs *>()->transfersTabBar()), row.activeTabs);
    QCOMPARE(tabsText(window.findChild<ListTabs *>()->finishedTabBar()), row.finishedTabs);
    // One index serves both bars, because each row expects as many finished tabs as running ones
    // and the two comparisons above have already confirmed the texts.
    for (int index = 0; index < window.findChild<ListTabs *>()->transfersTabBar()->count();
         ++index) {
        const bool download
                = window.findChild<ListTabs *>()->transfersTabBar()->tabText(index) == "Downloads";
        QVERIFY(tabIconIs(window.findChild<ListTabs *>()->transfersTabBar(),
                          index,
                          download ? QStringLiteral("tab_download")
                                   : QStringLiteral("tab_upload")));
        QVERIFY(tabIconIs(window.findChild<ListTabs *>()->finishedTabBar(),
                          index,
                          QStringLiteral("tab_done")));
    }
    // isHidden() reports the widget's own state, so the check does not depend on whether the
    // window around it is on the screen.
    QCOMPARE(window.form().tabWidget->isHidden(), !row.listsShown);

    // The texts of the start first, then what a later retranslation does to an earlier tip.
    QSpinBox *limitBox = window.findChild<StatusBarController *>()->limitBox();
    if (!row.limitTip.isEmpty()) {
        QVERIFY2(limitBox->toolTip().startsWith(row.limitTip), qPrintable(limitBox->toolTip()));
        QVERIFY2(limitBox->toolTip().endsWith(QLatin1String(WebHost)),
                 qPrintable(limitBox->toolTip()));
    }
    // The marker replaces the start text. Retranslation must overwrite it for limited accounts and
    // leave it for the others, so a premium account still has it when updateLimitSpinBox() runs
    // below.
    limitBox->setToolTip(QLatin1String(KeptTip));
    window.retranslateTexts();
    if (row.limitTip.isEmpty())
        QCOMPARE(limitBox->toolTip(), QLatin1String(KeptTip));
    else
        QVERIFY2(limitBox->toolTip().startsWith(row.limitTip), qPrintable(limitBox->toolTip()));
    QCOMPARE(tabsText(window.findChild<ListTabs *>()->transfersTabBar()), row.activeTabs);

    QCOMPARE(window.findChild<StatusBarController *>()->labels().at(3)->text(), row.accountLabel);
    QCOMPARE(window.findChild<StatusBarController *>()->labels().at(3)->toolTip(), row.accountTip);
    // invokeMethod() finds the slot by its name at run time and returns false if there is none, so
    // a renamed slot fails here rather than going unnoticed.
    QVERIFY(QMetaObject::invokeMethod(&window, "updateLimitSpinBox"));
    QCOMPARE(limitBox->maximum(), row.limitMaximum);
    QCOMPARE(limitBox->toolTip(), row.statusLimitTip);
}

// Each row gives the account the window is built for, the account that replaces it and the bars
// expected afterwards. The last row changes nothing, which shows that a rebuild does not add the
// account buttons a second time.
void TestKavroWindow::accountChange_data()
{
    QTest::addColumn<qint32>("flags");
    QTest::addColumn<qint32>("rights");
    QTest::addColumn<qint32>("newFlags");
    QTest::addColumn<qint32>("newRights");
    QTest::addColumn<QString>("mainBar");
    QTest::addColumn<QString>("smallMenu");

    const qint32 all = Down | Up | Moderator;
    QTest::newRow("anonymous logs in as a limited premium moderator")
            << (Anonymous | Limited) << (Down | Up) << (Premium | Limited) << all
            << "download upload | resume pause delete | settings account | transfer moderator"
            << "download upload | resume pause delete | settings account | transfer moderator";
    QTest::newRow("a limited premium moderator logs out")
            << (Premium | Limited) << all << (Anonymous | Limited) << (Down | Up)
            << "download upload | resume pause delete | settings"
            << "download upload | resume pause delete | settings";
    QTest::newRow("the same account again")
            << Limited << (Down | Moderator) << Limited << (Down | Moderator)
            << "download | resume pause delete | settings account | transfer moderator"
            << "download | resume pause delete | settings account | transfer moderator";
}

// The account-status update rebuilds the account buttons of a window built for another account.
void TestKavroWindow::accountChange()
{
    QFETCH(qint32, flags);
    QFETCH(qint32, rights);
    QFETCH(qint32, newFlags);
    QFETCH(qint32, newRights);
    QFETCH(QString, mainBar);
    QFETCH(QString, smallMenu);
    QVERIFY(build(flags, rights));
    // Changed only after the window exists, so its bars still show the old account until
    // correctToolbarButtons is called.
    sessionRecord.accountFlags = newFlags;
    sessionRecord.rights = newRights;
    QVERIFY(QMetaObject::invokeMethod(m_window->findChild<WindowToolBars *>(),
                                      "correctToolbarButtons"));
    QCOMPARE(mainBarText(*m_window), mainBar);
    QCOMPARE(smallMenuText(*m_window), smallMenu);
}

// Sends one appearance change straight to the window's slot, without a settings dialog. The type
// names in Q_ARG must match the slot's signature as text, or the call finds no slot and returns
// false. A failed check here leaves only this helper; the test is marked as failed and its caller
// carries on.
void TestKavroWindow::appear(Settings::SkinElement element, int param)
{
    QVERIFY(QMetaObject::invokeMethod(m_window.get(),
                                      "updateAppearance",
                                      Q_ARG(Settings::SkinElement, element),
                                      Q_ARG(int, param)));
}

// Where a tool bar sits: its tool-bar area, or "tabs" in the layout beside the tabs, where
// "tabs, bottom" says it is bottom-aligned there.
QString TestKavroWindow::place(QToolBar *bar) const
{
    // A bar docked in the window has the window as its parent, and only then does toolBarArea()
    // say anything about it.
    if (bar->parentWidget() == m_window.get()) {
        switch (m_window->toolBarArea(bar)) {
        case Qt::TopToolBarArea:
            return QStringLiteral("top");
        case Qt::BottomToolBarArea:
            return QStringLiteral("bottom");
        default:
            return QStringLiteral("another area");
        }
    }
    // Also covers a bar without a parent, since the cast of a null pointer gives null.
    if (!dynamic_cast<TabsStretch *>(bar->parentWidget()))
        return QStringLiteral("nowhere");
    QLayout *layout = bar->parentWidget()->layout();
    // Having the right parent is not enough: a bar that was never added to the layout, or was
    // taken out of it, has no index there and is reported separately.
    const int index = layout ? layout->indexOf(bar) : -1;
    if (index < 0)
        return QStringLiteral("outside the layout");
    return layout->itemAt(index)->alignment() & Qt::AlignBottom ? QStringLiteral("tabs, bottom")
                                                                : QStringLiteral("tabs");
}

// Sums up the visibility and place of the bars in one line, so a comparison also catches side
// effects on bars the tested change should leave alone. It reads the current state only, so
// changes still waiting in the event queue do not show yet.
QString TestKavroWindow::look() const
{
    // isHidden() is used instead of isVisible(), which would also be false when only the
    // surrounding window is not shown.
    const auto shown = [](const QWidget *widget) {
        return widget->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown");
    };
    const auto chart = [this](QToolBar *bar) {
        // Equal minimum and maximum heights mean that the height is fixed; otherwise the bar can
        // be resized and no number is given.
        const QString height = bar->minimumHeight() == bar->maximumHeight()
                ? QString::number(bar->minimumHeight()) + QStringLiteral(" px")
                : QStringLiteral("free height");
        return place(bar) + QStringLiteral(", ") + height
                + (bar->testAttribute(Qt::WA_TransparentForMouseEvents)
                           ? QStringLiteral(", clicks through")
                           : QString());
    };
    return QStringLiteral("main %1 | small %2 at %3 | download at %4 | upload at %5")
            .arg(shown(m_window->findChild<WindowToolBars *>()->mainToolBar()),
                 shown(m_window->findChild<WindowToolBars *>()->smallMenu()),
                 place(m_window->findChild<WindowToolBars *>()->smallMenu()),
                 chart(m_window->findChild<WindowToolBars *>()->downloadChartBar()),
                 chart(m_window->findChild<WindowToolBars *>()->uploadChartBar()));
}

// The anonymous account's login form holds its fields while a login runs; whatever the login's
// end, they take input again.
void TestKavroWindow::loginFieldsReturnWhenTheLoginEnds()
{
    QVERIFY(build(Anonymous | Limited));
    LoginForm *login = m_window->findChild<LoginForm *>();
    QVERIFY(login && login->form());
    // The button has no name in the search, so the first MyHeaderButton in the form is taken.
    // findChild() returns null for a missing field, which the next check catches before the loop
    // dereferences it.
    const QList<QWidget *> fields{login->form()->findChild<QLineEdit *>("loginEdit"),
                                  login->form()->findChild<QLineEdit *>("passEdit"),
                                  login->form()->findChild<MyHeaderButton *>()};
    QVERIFY(!fields.contains(nullptr));
    // Puts the form into the state it has during a login. The signal is then emitted directly, so
    // no login has to run.
    login->setControlsEnabled(false);
    emit m_window->findChild<AccountState *>()->loginFinished();
    for (const QWidget *field : fields)
        QVERIFY2(field->isEnabled(), field->metaObject()->className());
}

// Each row stores settings, builds the window, applies a list of changes and gives look() before
// and after. A change is a QPoint with the element in x and its parameter in y, so
// {Settings::ChartHeight, 40} means a chart height of 40.
void TestKavroWindow::appearance_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QList<QPoint>>("changes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    using Changes = QList<QPoint>;
    const QString start = QStringLiteral(
            "main hidden | small shown at tabs, bottom | download at tabs, 24 px, clicks through "
            "| upload at tabs, 24 px, clicks through");
    // Replaces each occurrence of the text in a copy of the start state. The text passed in has to
    // name its bar: "24 px" alone would change both charts, while "download at tabs, 24 px, clicks
    // through" fits only one.
    const auto changed = [&start](const char *from, const char *to) {
        return QString(start).replace(QLatin1String(from), QLatin1String(to));
    };
    const QString mainShown = changed("main hidden", "main shown");
    const QString smallHidden = changed("small shown", "small hidden");
    const QString smallTop = changed("small shown at tabs, bottom", "small shown at top");
    // Away from the tabs a chart bar takes mouse clicks again, so "clicks through" disappears
    // together with the old place.
    const QString downloadTop
            = changed("download at tabs, 24 px, clicks through", "download at top, 24 px");
    const QString uploadTop
            = changed("upload at tabs, 24 px, clicks through", "upload at top, 24 px");
    // Away from the tabs at the start, the built-in tool-bar state puts the charts at the bottom.
    const QString downloadBottom
            = changed("download at tabs, 24 px, clicks through", "download at bottom, 24 px");
    const QString uploadBottom
            = changed("upload at tabs, 24 px, clicks through", "upload at bottom, 24 px");

    QTest::newRow("3: main menu on")
            << QVariantMap() << Changes{{Settings::BigMenu, 1}} << start << mainShown;
    // The way back swaps the expected texts: the stored setting makes the window start in the
    // changed state, and the change must lead to the default look.
    QTest::newRow("3: main menu off") << QVariantMap{{"Appearance/BigMenuIcons", true}}
                                      << Changes{{Settings::BigMenu, 0}} << mainShown << start;
    QTest::newRow("4: small menu off")
            << QVariantMap() << Changes{{Settings::SmallMenu, 0}} << start << smallHidden;
    QTest::newRow("4: small menu on") << QVariantMap{{"Appearance/SmallMenuIcons", false}}
                                      << Changes{{Settings::SmallMenu, 1}} << smallHidden << start;
    QTest::newRow("5: small menu draggable")
            << QVariantMap() << Changes{{Settings::SmallMenuDraggable, 1}} << start << smallTop;
    QTest::newRow("5: small menu back beside the tabs")
            << QVariantMap{{"Appearance/DraggableSmallMenu", true}}
            << Changes{{Settings::SmallMenuDraggable, 0}} << smallTop << start;
    // Both changes are made without processing events in between, so the second one also has to
    // cope with a bar that has only just been moved.
    QTest::newRow("5: there and back")
            << QVariantMap()
            << Changes{{Settings::SmallMenuDraggable, 1}, {Settings::SmallMenuDraggable, 0}}
            << start << start;
    // A single height applies to both charts, so both occurrences of "24 px" are replaced.
    QTest::newRow("7: chart height")
            << QVariantMap() << Changes{{Settings::ChartHeight, 40}} << start
            << QString(start).replace(QLatin1String("24 px"), QLatin1String("40 px"));
    // There is no change to apply here, so the same text is expected twice: the stored height must
    // already be in effect at the start.
    QTest::newRow("7: stored chart height")
            << QVariantMap{{"Appearance/SpeedChartHeight", 30}} << Changes{}
            << QString(start).replace(QLatin1String("24 px"), QLatin1String("30 px"))
            << QString(start).replace(QLatin1String("24 px"), QLatin1String("30 px"));
    QTest::newRow("8: download chart to the top")
            << QVariantMap() << Changes{{Settings::DownloadChartNearTabs, 0}} << start
            << downloadTop;
    QTest::newRow("8: download chart back beside the tabs")
            << QVariantMap{{"Appearance/DownloadChartNearTabs", false}}
            << Changes{{Settings::DownloadChartNearTabs, 1}} << downloadBottom << start;
    QTest::newRow("9: upload chart to the top")
            << QVariantMap() << Changes{{Settings::UploadChartNearTabs, 0}} << start << uploadTop;
    QTest::newRow("9: upload chart back beside the tabs")
            << QVariantMap{{"Appearance/UploadChartNearTabs", false}}
            << Changes{{Settings::UploadChartNearTabs, 1}} << uploadBottom << start;
    // The value is cast to SkinElement without matching a known element; the slot has to ignore it
    // and leave all the bars as they were.
    QTest::newRow("unknown element") << QVariantMap() << Changes{{10, 1}} << start << start;
}

void TestKavroWindow::appearance()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QList<QPoint>, changes);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Stored before build(), because these rows check what the window makes of its settings when
    // it starts. pageSwitch() does it the other way round.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        setSetting(it.key(), it.value());
    QVERIFY(build());
    QCOMPARE(look(), before);

    for (const QPoint &change : changes)
        appear(Settings::SkinElement(change.x()), change.y());
    // A tool bar that changes its parent shows again only on the next pass of the event loop.
    QCoreApplication::processEvents();
    QCOMPARE(look(), after);
}

// Only a shown widget paints, so each change is checked on what the first page shows.
void TestKavroWindow::appearanceRepaints()
{
    QVERIFY(build());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QWidget *tabs[] = {m_window->findChild<ListTabs *>()->transfersTabBar(),
                       m_window->findChild<ListTabs *>()->finishedTabBar()};
    const auto appearance = [this](Settings::SkinElement element) {
        return [this, element]() { appear(element, 0); };
    };
    // Sends the event to the window directly, so the test does not depend on the desktop really
    // moving the focus.
    const auto activation = [this]() {
        QEvent event(QEvent::ActivationChange);
        QCoreApplication::sendEvent(m_window.get(), &event);
    };
    const QList<QPair<std::function<void()>, QList<QWidget *>>> cases = {
            {appearance(Settings::ListItems), {m_window->form().DownloadList->viewport()}},
            {appearance(Settings::StatusBar),
             {m_window->findChild<StatusBarController *>()->toolBar()}},
            {appearance(Settings::Tabs), {tabs[0], tabs[1]}},
            {activation, {tabs[0], tabs[1]}},
    };
    for (int index = 0; index < cases.size(); ++index) {
        const QList<QWidget *> widgets = cases.at(index).second;
        // Paints still pending from earlier must not count.
        QCoreApplication::processEvents();
        // The counters are created at their final number and stay where they are. They are event
        // filters, hence QObjects, which can be neither copied nor moved, so growing the vector
        // one by one would not compile, and the installed pointers need fixed addresses.
        std::vector<PaintCounter> counters(widgets.size());
        for (int widget = 0; widget < widgets.size(); ++widget)
            widgets.at(widget)->installEventFilter(&counters.at(widget));
        cases.at(index).first();
        // A widget's update() only schedules a repaint, so the paint event is delivered here,
        // while the filters are still installed.
        QCoreApplication::processEvents();
        for (int widget = 0; widget < widgets.size(); ++widget) {
            widgets.at(widget)->removeEventFilter(&counters.at(widget));
            QVERIFY2(counters.at(widget).paints > 0,
                     qPrintable(QStringLiteral("case %1, widget %2").arg(index).arg(widget)));
        }
    }
}

// This desktop composes no glass: switching the transparency on changes nothing.
void TestKavroWindow::glassNeedsComposition()
{
    QVERIFY(build());
    appear(Settings::MainWindowTransparency, 1);
    QVERIFY(!m_window->glassEnabled());
    QVERIFY(!m_window->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(m_window->windowOpacity(), 1.0);
}

// Triggering the action twice must give the same dialog, owned by the window and not modal. The
// QPointer called first becomes null by itself when the dialog is deleted, which makes the check
// after closing possible without touching a dead object.
void TestKavroWindow::settingsOpenOnce()
{
    QVERIFY(build());
    QAction *action = m_window->form().actionUstawienia;
    WarningLog log;
    action->trigger();
    QPointer<Settings> first = m_window->settingsDialog();
    QVERIFY(first);
    action->trigger();
    QCOMPARE(m_window->settingsDialog(), first);
    // Comparing the pointers alone would miss a second dialog that was created but not stored, so
    // the window's children are counted too.
    QCOMPARE(m_window->findChildren<Settings *>().size(), 1);
    QCOMPARE(first->parentWidget(), m_window.get());
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QVERIFY(log.messages().isEmpty());

    // What the dialog tells the window reaches it.
    emit first->updateAppearance(Settings::BigMenu, 1);
    QVERIFY(!m_window->findChild<WindowToolBars *>()->mainToolBar()->isHidden());
    emit first->hideDlGraph();
    QVERIFY(m_window->findChild<WindowToolBars *>()->downloadChartBar()->isHidden());
    emit first->showDlGraph();
    QVERIFY(!m_window->findChild<WindowToolBars *>()->downloadChartBar()->isHidden());
    emit first->showUlGraph();
    QVERIFY(!m_window->findChild<WindowToolBars *>()->uploadChartBar()->isHidden());
    emit first->hideUlGraph();
    QVERIFY(m_window->findChild<WindowToolBars *>()->uploadChartBar()->isHidden());

    // Closed, it is gone, and the action opens a new one.
    first->close();
    // Closing only queues the deletion, and plain event processing does not carry out deferred
    // deletes queued outside an event loop. Without this line the dialog would still exist at the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(!m_window->settingsDialog());
    action->trigger();
    QVERIFY(m_window->settingsDialog());
    QVERIFY(log.messages().isEmpty());
}

// The rows follow one pattern. On page 0 the download chart is shown unless its display key is
// off, in which case it stays as it was; page 1 does the same for the upload chart. A chart that
// does not belong to the page is hidden, unless its "AlwaysVisible" key is set, which again leaves
// it as it was.
void TestKavroWindow::pageSwitch_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("downloadShown");
    QTest::addColumn<bool>("uploadShown");

    const QString displayDown = QStringLiteral("Connection/DisplayDownloadSpeedChart");
    const QString displayUp = QStringLiteral("Connection/DisplayUploadSpeedChart");
    const QString alwaysDown = QStringLiteral("Connection/DownloadSpeedChartAlwaysVisible");
    const QString alwaysUp = QStringLiteral("Connection/UploadSpeedChartAlwaysVisible");
    const QVariantMap defaults;

    QTest::newRow("0, defaults") << 0 << defaults << false << true << false;
    QTest::newRow("0, download chart off, was shown")
            << 0 << QVariantMap{{displayDown, false}} << true << true << false;
    QTest::newRow("0, download chart off, was hidden")
            << 0 << QVariantMap{{displayDown, false}} << false << false << false;
    QTest::newRow("0, upload chart always, was shown")
            << 0 << QVariantMap{{alwaysUp, true}} << true << true << true;
    // The "AlwaysVisible" key prevents hiding but does not show anything: the upload chart was
    // hidden before and stays hidden.
    QTest::newRow("0, upload chart always, was hidden")
            << 0 << QVariantMap{{alwaysUp, true}} << false << true << false;
    QTest::newRow("1, defaults") << 1 << defaults << false << false << true;
    QTest::newRow("1, upload chart off, was shown")
            << 1 << QVariantMap{{displayUp, false}} << true << false << true;
    QTest::newRow("1, download chart always, was shown")
            << 1 << QVariantMap{{alwaysDown, true}} << true << true << true;
    QTest::newRow("2, defaults") << 2 << defaults << true << false << false;
    QTest::newRow("2, download chart always")
            << 2 << QVariantMap{{alwaysDown, true}} << true << true << false;
    QTest::newRow("3, both always, were shown")
            << 3 << QVariantMap{{alwaysDown, true}, {alwaysUp, true}} << true << true << true;
    QTest::newRow("3, both always, were hidden")
            << 3 << QVariantMap{{alwaysDown, true}, {alwaysUp, true}} << false << false << false;
    // The display keys count only on a chart's own page. Page 3 has no chart of its own, so both
    // are hidden although both keys are on.
    QTest::newRow("3, display keys alone")
            << 3 << QVariantMap{{displayDown, true}, {displayUp, true}} << true << false << false;
}

void TestKavroWindow::pageSwitch()
{
    QFETCH(int, page);
    QFETCH(QVariantMap, settings);
    QFETCH(bool, shownBefore);
    QFETCH(bool, downloadShown);
    QFETCH(bool, uploadShown);
    QVERIFY(build());
    // Stored after the window is built, so the switch itself has to read the keys; values
    // remembered from the start would give the defaults instead.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        setSetting(it.key(), it.value());
    m_window->findChild<WindowToolBars *>()->downloadChartBar()->setVisible(shownBefore);
    m_window->findChild<WindowToolBars *>()->uploadChartBar()->setVisible(shownBefore);

    // Pages 0 and 1 belong to the bar of running transfers, 2 and 3 to the finished ones. With
    // page 2, for example, the finished bar must report 2 and the other one -1, so that only one
    // bar has a choice.
    MyTabBar *owner = page < 2 ? m_window->findChild<ListTabs *>()->transfersTabBar()
                               : m_window->findChild<ListTabs *>()->finishedTabBar();
    MyTabBar *other = page < 2 ? m_window->findChild<ListTabs *>()->finishedTabBar()
                               : m_window->findChild<ListTabs *>()->transfersTabBar();
    // The same choice twice, as a bar may signal it.
    owner->setCurrentPage(page);
    owner->setCurrentPage(page);

    QCOMPARE(m_window->form().tabWidget->currentIndex(), page);
    QCOMPARE(setting(QStringLiteral("Main/ActiveTab")).toInt(), page);
    QCOMPARE(owner->currentPage(), page);
    QCOMPARE(other->currentPage(), -1);
    QCOMPARE(!m_window->findChild<WindowToolBars *>()->downloadChartBar()->isHidden(),
             downloadShown);
    QCOMPARE(!m_window->findChild<WindowToolBars *>()->uploadChartBar()->isHidden(), uploadShown);
}

// The stack's own page change reaches the page-switch slot too; it must leave everything alone.
void TestKavroWindow::stackChangeIsIgnored()
{
    // Page 3 hides both charts under the default settings, so they are shown by hand afterwards.
    // If the slot took the stack's change to page 0 as a choice, the upload chart would be hidden
    // and the stored page would become 0; the checks below would notice both.
    QVERIFY(build());
    m_window->findChild<ListTabs *>()->finishedTabBar()->setCurrentPage(3);
    m_window->findChild<WindowToolBars *>()->downloadChartBar()->show();
    m_window->findChild<WindowToolBars *>()->uploadChartBar()->show();
    m_window->form().tabWidget->setCurrentIndex(0);
    QCOMPARE(setting(QStringLiteral("Main/ActiveTab")).toInt(), 3);
    QCOMPARE(m_window->findChild<ListTabs *>()->finishedTabBar()->currentPage(), 3);
    QCOMPARE(m_window->findChild<ListTabs *>()->transfersTabBar()->currentPage(), -1);
    QVERIFY(!m_window->findChild<WindowToolBars *>()->downloadChartBar()->isHidden());
    QVERIFY(!m_window->findChild<WindowToolBars *>()->uploadChartBar()->isHidden());
}

// A new language reaches the form's texts and the window's own.
void TestKavroWindow::languageChange()
{
    QVERIFY(build());
    Tools *tools = Tools::instance();
    // Has to come before loadTranslations(), so that the newly loaded texts are in use when the
    // window asks for them.
    tools->installTranslators();
    const Ui::KavroClass &form = m_window->form();
    // Reads the widgets afresh on each call. The list mixes texts from the form with those of the
    // bars and tabs, so a place that is not retranslated shows up as a single wrong entry.
    const auto texts = [this, &form]() {
        return QStringList{m_window->findChild<WindowToolBars *>()->mainToolBar()->windowTitle(),
                           m_window->findChild<ListTabs *>()->transfersTabBar()->tabText(0),
                           m_window->findChild<ListTabs *>()->finishedTabBar()->tabText(1),
                           form.actionDodaj_plik->text(),
                           form.DownloadList->headerItem()->text(0)};
    };
    const QStringList english{"Main menu", "Downloads", "Uploaded", "Download file", "Name"};
    QCOMPARE(texts(), english);

    tools->loadTranslations(QLocale(QLocale::Polish), QString());
    // A change of translator is announced by a posted event, so the texts change only once events
    // are processed. The second pass gives anything queued during the first one its turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The Polish texts are only stored here and compared after English is back. A failed QCOMPARE
    // leaves the function at once, and an earlier comparison would leave the following tests
    // running in Polish.
    const QStringList polish = texts();
    tools->loadTranslations(QLocale(QLocale::English), QString());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(polish, (QStringList{"Menu główne", "Pobierane", "Wysłane", "Pobierz plik", "Nazwa"}));
    QCOMPARE(texts(), english);
}

// Texts written from code as things change are written again at once, there and back.
void TestKavroWindow::writtenTextsFollowTheLanguage()
{
    QVERIFY(build());
    Tools *tools = Tools::instance();
    tools->installTranslators();
    // Two tasks in different states give two status texts that come from code and not from the
    // form. Setting the status fills the column before the language changes, so a text that is not
    // written again would stay English.
    Task *paused = WindowFixtures::addRunningTask(m_window->form().DownloadList, "p.bin", false);
    paused->setStatus(Task::Paused, true);
    Task *done = WindowFixtures::addRunningTask(m_window->form().DownloadList, "d.bin", false);
    done->setStatus(Task::Done);
    done->markRowDone();
    // Fills the status bar's labels now; they too have to hold an English text before the switch.
    m_window->UpdateStatusBar();
    const QString title = m_window->windowTitle();
    const auto texts = [&] {
        return QStringList{
                paused->activeRow()->text(Task::StatusColumn),
                done->activeRow()->text(Task::StatusColumn),
                m_window->findChild<StatusBarController *>()->labels().at(4)->text(),
                m_window->findChild<StatusBarController *>()->labels().at(1)->text().section(
                        ' ', 0, 0)};
    };
    const QStringList english{"Paused", "Downloaded", "Download speed limit:", "Remaining:"};
    QCOMPARE(texts(), english);

    tools->loadTranslations(QLocale(QLocale::Polish), QString());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QStringList polish = texts();
    // Kept along with the texts for the same reason as in languageChange(): nothing is compared
    // until English has been restored.
    const QString polishTitle = m_window->windowTitle();
    tools->loadTranslations(QLocale(QLocale::English), QString());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QCOMPARE(polish,
             (QStringList{"Wstrzymane", "Pobrano", "Limit prędkości pobierania:", "Pozostało:"}));
    // The title has to be the same in both languages, so a switch must neither translate it nor
    // reset it to the form's text.
    QCOMPARE(polishTitle, title);
    QCOMPARE(texts(), english);
    QCOMPARE(m_window->windowTitle(), title);
}

// Creates the application object the widgets need and runs the private slots. The class is
// declared in this source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestKavroWindow)
#include "tst_kavrowindow.moc"
