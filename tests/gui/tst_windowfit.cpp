/*
 * Checks that texts are not cut in the main window's lists, status bar and login form and in
 * several dialogs, and that list columns react properly to resizing, saved states and a language
 * switch. A test prepares language, session and settings, builds the window, lets events run and
 * then compares text widths in pixels with the room left for them. The cut helpers return the
 * texts that do not fit, so an empty list means success and a failure prints the offenders.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <memory>

#include "app/kavro.h"
#include "app/loginform.h"
#include "app/shutdownwarning.h"
#include "app/statusbarcontroller.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/settings.h"
#include "dialogs/showhashcode.h"
#include "taskfixtures.h"
#include "widgets/myheaderbutton.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/statustoolbar.h"
#include "widgets/transparenttoolbar.h"
#include "widgets/win7label.h"
#include "windowfixtures.h"
#include "windowtestfakes.h"

namespace {

const QSize DefaultWindow(1024, 600);
constexpr qint64 MB = 1 << 20;

// Looks the text up in the "Task" context at the moment of the call, so the result follows the
// language loaded then; a text without a translation comes back as it is.
QString task(const char *text)
{
    return QCoreApplication::translate("Task", text);
}

QString manager(const char *text)
{
    return QCoreApplication::translate("TransferManager", text);
}

QString countdown(const QString &text, qint64 seconds)
{
    return QString(text).replace("%1", Tools::formatDuration(seconds));
}

// The error's own %1 is emptied before the two texts are joined; otherwise countdown would put the
// time there too. Untranslated, "Connection error%1." becomes "Connection error. Reconnect in "
// followed by the duration of 599 seconds, which is 9 minutes 59 seconds.
QString retried(const char *error)
{
    return countdown(manager(error).replace("%1", QString()) + ' ' + manager("Reconnect in %1"),
                     599);
}

// What the rows of a running day show in each column, widest cases first.
QMap<int, QStringList> activeValues()
{
    const QStringList sizes{"9999.99 MB", Tools::formatSize(1024 * MB - 1)};
    const QStringList speeds{"9999.99 KB/s", Tools::formatSize(1024 * MB - 1) + task("/s")};
    // Fifteen texts, more than the other columns have, so this column sets the number of rows
    // cutCells adds for a running list.
    const QStringList statuses{
            task("Connecting..."),
            task("Downloading..."),
            task("Uploading..."),
            task("Queueing..."),
            task("Queued"),
            task("Paused"),
            task("Pausing..."),
            task("Deleting..."),
            task("Changing destination folder..."),
            countdown(manager("Awaiting %1..."), 599),
            countdown(task("Connection lost... Reconnect in %1"), 59),
            retried("Connection error%1."),
            retried("Transfer error%1."),
            manager("Cannot open file on the remote server."),
            manager("Cannot open file on local disk."),
    };
    return {{Task::SizeColumn, sizes},
            {Task::TransferredColumn, sizes},
            {Task::SpeedColumn, speeds},
            {Task::StatusColumn, statuses},
            {Task::RemainingColumn,
             {Tools::formatSize(1024 * MB - 1) + " (" + Tools::formatDuration(86399) + ")"}}};
}

// 86399 seconds is one second short of a day. The date pattern itself is translated, so a language
// can order the date its own way, and the function must run after the language is loaded.
QMap<int, QStringList> finishedValues()
{
    const QDateTime late(QDate(2026, 12, 16), QTime(23, 59, 59));
    return {{1, {"9999.99 MB", Tools::formatSize(1024 * MB - 1)}},
            {2, {Tools::formatDuration(86399)}},
            {3, {"9999.99 KB/s"}},
            {4, {late.toString(task("yyyy-MM-dd hh:mm:ss"))}}};
}

// The room the list's style leaves for a cell's text, as its delegate lays the cell out.
int textRoom(QTreeWidget *list, QTreeWidgetItem *row, int column)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    option.font = list->font();
    option.text = row->text(column);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const int small = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(small, small);
    if (!row->icon(column).isNull()) {
        option.icon = row->icon(column);
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    const QRect rowRect = list->visualItemRect(row);
    option.rect = QRect(list->header()->sectionViewportPosition(column),
                        rowRect.y(),
                        list->header()->sectionSize(column),
                        rowRect.height());
    // The margin is kept on both sides of the text inside the style's rectangle. With a focus
    // margin of 2 it is 3, so a rectangle 100 pixels wide leaves 94 for the text.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list).width()
            - 2 * margin;
}

// One row per value of the longest column, every column showing its own values in turn.
QStringList cutCells(QTreeWidget *list, const QMap<int, QStringList> &values, const QIcon &icon)
{
    int rows = 0;
    for (const QStringList &texts : values)
        rows = qMax(rows, int(texts.size()));
    QStringList cut;
    const QFontMetrics metrics(list->font());
    for (int index = 0; index < rows; ++index) {
        auto *row = new MyListWidgetItem(list);
        row->setText(0, QString("typical-%1.iso").arg(index));
        // Shorter columns start over: with 15 statuses and 2 sizes, row 14 shows status 14 and
        // size 14 % 2 = 0. Each entry of values needs at least one text, since its size is the
        // divisor.
        for (auto column = values.cbegin(); column != values.cend(); ++column)
            row->setText(column.key(), column->at(index % column->size()));
        row->setIcon(Task::StatusColumn, icon);
    }
    list->scrollToTop();
    // Measures every top-level row, including those the list held before, but only in the columns
    // that values names.
    for (int index = 0; index < list->topLevelItemCount(); ++index) {
        QTreeWidgetItem *row = list->topLevelItem(index);
        for (int column : values.keys()) {
            const QString text = row->text(column);
            if (metrics.horizontalAdvance(text) > textRoom(list, row, column))
                cut << QString("%1: \"%2\"").arg(column).arg(text);
        }
    }
    return cut;
}

// A header counts as cut when its text plus the style's margin on both sides exceeds the section:
// a text of 60 pixels with a margin of 4 needs 68.
QStringList cutHeaders(QTreeWidget *list)
{
    QHeaderView *header = list->header();
    const QFontMetrics metrics(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QStringList cut;
    for (int column = 0; column < header->count(); ++column) {
        const QString text = list->headerItem()->text(column);
        if (metrics.horizontalAdvance(text) + 2 * margin > header->sectionSize(column))
            cut << text;
    }
    return cut;
}

// A label or button narrower than its text asks for is cut; a hidden one is not looked at.
QStringList cutTexts(QWidget *dialog)
{
    QStringList cut;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        // Wrapped labels are left out because they can be narrower than their hint and still show
        // everything on more lines. isVisible is false while a parent is hidden, so a caller must
        // first show the parts it wants checked.
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()
            && label->width() < label->sizeHint().width())
            cut << label->text();
    }
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && !button->text().isEmpty()
            && button->width() < button->sizeHint().width())
            cut << button->text();
    }
    return cut;
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listValuesFit_data();
    void listValuesFit();
    void statusBarControlsStay_data();
    void statusBarControlsStay();
    void dialogTextsFit_data();
    void dialogTextsFit();
    void loginFieldsFit_data();
    void loginFieldsFit();
    void savedHeaderWins();
    void narrowListGivesBackNameAndProgress();
    void languageSwitchReachesListsAndLoginForm();

private:
    void buildWindow(QSize size = DefaultWindow);

    // Declared before the window, so it outlives the window when the test object is destroyed.
    WindowTestFakes m_fakes;
    std::unique_ptr<Kavro> m_window;
};

// The desktop's default font: what the widths are fitted to.
void TestWindowFit::initTestCase()
{
    QApplication::setFont(QFont("Sans Serif", 9));
    Tools::instance()->installTranslators();
}

void TestWindowFit::init()
{
    m_fakes.install();
}

void TestWindowFit::cleanup()
{
    m_fakes.remove(m_window);
}

void TestWindowFit::buildWindow(QSize size)
{
    m_window = WindowFixtures::buildQuietWindow();
    QVERIFY(m_window);
    m_window->resize(size);
    // Widths settle only after the window is exposed and the pending resize and layout events have
    // run; measuring earlier could read sizes from before the resize.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCoreApplication::processEvents();
}

void TestWindowFit::listValuesFit_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<bool>("finished");
    QTest::newRow("English, running") << false << false;
    QTest::newRow("English, finished") << false << true;
    QTest::newRow("Polish, running") << true << false;
    QTest::newRow("Polish, finished") << true << true;
}

void TestWindowFit::listValuesFit()
{
    QFETCH(bool, polish);
    QFETCH(bool, finished);
    WindowTestFakes::useLanguage(polish);
    buildWindow();
    MyListWidget *list = finished ? m_window->form().DownloadedList : m_window->form().DownloadList;
    // The list's page has to be the current tab, because a page that is not shown may not have
    // been laid out yet and its columns could have stale widths.
    m_window->form().tabWidget->setCurrentIndex(finished ? 2 : 0);
    QCoreApplication::processEvents();
    const QIcon icon = Tasks::instance()->statusIcon(Task::Running);
    const QStringList cells = cutCells(list, finished ? finishedValues() : activeValues(), icon);
    QVERIFY2(cells.isEmpty(), qPrintable(cells.join('\n')));
    const QStringList headers = cutHeaders(list);
    QVERIFY2(headers.isEmpty(), qPrintable(headers.join('\n')));
    // Nothing lies beyond the list's right edge.
    QVERIFY(list->header()->length() <= list->viewport()->width());
}

void TestWindowFit::statusBarControlsStay_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<bool>("running");
    QTest::newRow("English, idle") << false << false;
    QTest::newRow("English, running") << false << true;
    QTest::newRow("Polish, idle") << true << false;
    QTest::newRow("Polish, running") << true << true;
}

// The controls stay on the bar, whole; what labels remain show whole too, and a wide window
// shows all of them.
void TestWindowFit::statusBarControlsStay()
{
    QFETCH(bool, polish);
    QFETCH(bool, running);
    WindowTestFakes::useLanguage(polish);
    sessionRecord.transferLeft = 9999 * MB;
    buildWindow();
    // 9999.99 KB/s with 10m:55s to go.
    const float speed = 10239990;
    // The last argument is the speed times 655 seconds, about 6.7 billion bytes, so dividing it by
    // the speed leads back to the 10m:55s looked for at the end. Idle rows pass zero for both.
    m_window->UpdateStatusBar(
            FullUpdate, running ? speed : 0, running ? qulonglong(speed * 655) : 0);
    // Two passes, so that work queued by handlers of the first one is also done before anything is
    // measured.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    StatusToolBar *bar = m_window->findChild<StatusBarController *>()->toolBar();
    const QList<QWidget *> controls{m_window->findChild<StatusBarController *>()->limitBox(),
                                    m_window->findChild<StatusBarController *>()->clipboardButton(),
                                    m_window->findChild<StatusBarController *>()->shutdownButton()};
    for (QWidget *control : controls) {
        QVERIFY(control->isVisible());
        QVERIFY2(bar->rect().contains(control->geometry()), qPrintable(control->objectName()));
        // A control capped by its maximum width is held to that cap: with a hint of 120 and a
        // maximum of 100, a width of 100 is enough.
        QVERIFY(control->width() >= qMin(control->sizeHint().width(), control->maximumWidth()));
    }
    // Qt's toolbar shows this button when some of its items no longer fit. It may not exist at
    // all, hence the null check.
    auto *extension = bar->findChild<QToolButton *>("qt_toolbar_ext_button");
    QVERIFY(!extension || !extension->isVisible());
    const QStringList labels = cutTexts(bar);
    QVERIFY2(labels.isEmpty(), qPrintable(labels.join('\n')));

    // In the narrow window cutTexts skips hidden labels, so dropping some is accepted there; at
    // this width each one must be visible.
    m_window->resize(1900, 600);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (Win7Label *label : m_window->findChild<StatusBarController *>()->labels())
        QVERIFY2(label->isVisible(), qPrintable(label->text()));
    if (running)
        QVERIFY(m_window->findChild<StatusBarController *>()->labels().at(1)->text().endsWith(
                Tools::formatDuration(655) + ")"));
}

void TestWindowFit::dialogTextsFit_data()
{
    QTest::addColumn<bool>("polish");
    QTest::newRow("English") << false;
    QTest::newRow("Polish") << true;
}

void TestWindowFit::dialogTextsFit()
{
    QFETCH(bool, polish);
    WindowTestFakes::useLanguage(polish);
    buildWindow();
    // A fixed answer of 2^40 bytes, 1 TiB, keeps the dialog independent of the disk the test runs
    // on. The empty query set after the dialog is gone ends this, so the next tests do not inherit
    // it.
    AddDownloadDialog::setVolumeQuery([](const QString &) { return qint64(1) << 40; });
    // The dialog has the window as its parent but belongs to the pointer, so it must be deleted
    // before the window, or both would delete it. The same holds for the shutdown warning.
    auto add = std::make_unique<AddDownloadDialog>(m_window.get(), QString());
    add->show();
    QVERIFY(QTest::qWaitForWindowExposed(add.get()));
    // Results gather here across the four dialogs and are checked once at the end, so one run
    // names the cut texts of all of them.
    QStringList cut = cutTexts(add.get());
    add.reset();
    AddDownloadDialog::setVolumeQuery(AddDownloadDialog::VolumeQuery());

    const QString key = TaskFixtures::keyText("v.bin", 100);
    auto hashcode = std::make_unique<ShowHashcode>(nullptr, key, true);
    hashcode->show();
    hashcode->editGroup()->show();
    QVERIFY(QTest::qWaitForWindowExposed(hashcode.get()));
    cut << cutTexts(hashcode.get());
    hashcode.reset();

    auto warning = std::make_unique<ShutdownWarning>(0, m_window.get());
    warning->show();
    QVERIFY(QTest::qWaitForWindowExposed(warning.get()));
    cut << cutTexts(warning.get());
    warning.reset();

    auto settings = std::make_unique<Settings>(nullptr, false);
    settings->show();
    QVERIFY(QTest::qWaitForWindowExposed(settings.get()));
    cut << cutTexts(settings.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

void TestWindowFit::loginFieldsFit_data()
{
    dialogTextsFit_data();
}

// The anonymous account's login fields show their whole placeholder.
void TestWindowFit::loginFieldsFit()
{
    QFETCH(bool, polish);
    WindowTestFakes::useLanguage(polish);
    m_window = WindowFixtures::buildQuietWindow(AccountFlag::Anonymous
                                                | AccountFlag::BandwidthLimited);
    QVERIFY(m_window && m_window->findChild<LoginForm *>()->form());
    const QList<QLineEdit *> edits
            = m_window->findChild<LoginForm *>()->form()->findChildren<QLineEdit *>();
    QCOMPARE(edits.size(), 2);
    for (QLineEdit *edit : edits) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame()
                ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                : 0;
        const QRect text
                = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The placeholder must leave 4 pixels of the contents rectangle free: in one 100 pixels
        // wide it may take up to 96.
        QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) <= text.width() - 4,
                 qPrintable(edit->placeholderText()));
    }
}

// Once restored, a saved state stays as it was, whatever the window's width does.
void TestWindowFit::savedHeaderWins()
{
    // The state goes into the settings before the window is built, so that the download list can
    // come up with it.
    const QByteArray state = WindowFixtures::headerState(7, 700);
    Tools::store()->setValue("Main/KavroVersion", "2.0");
    Tools::store()->setValue("States/DlList", WindowFixtures::compactText(state));
    buildWindow();
    QHeaderView *header = m_window->form().DownloadList->header();
    const int name = header->sectionSize(Task::NameColumn);
    const int progress = header->sectionSize(Task::ProgressColumn);
    // Six columns of 100 out of 700 leave 100 for the name, which tells the saved state from a
    // fitted width.
    QCOMPARE(name, 700 - 6 * 100);
    m_window->resize(700, 600);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(Task::NameColumn), name);
    QCOMPARE(header->sectionSize(Task::ProgressColumn), progress);
}

// The name and progress columns make room for the others on a narrow window and take it back
// when the window widens; the others keep what their values need.
void TestWindowFit::narrowListGivesBackNameAndProgress()
{
    buildWindow(QSize(1900, 600));
    QHeaderView *header = m_window->form().DownloadList->header();
    const int name = header->sectionSize(Task::NameColumn);
    const int progress = header->sectionSize(Task::ProgressColumn);
    const int status = header->sectionSize(Task::StatusColumn);
    QVERIFY(name >= Tools::fontScaled(240, m_window->form().DownloadList->font()));
    m_window->resize(DefaultWindow);
    QCoreApplication::processEvents();
    QVERIFY(header->sectionSize(Task::NameColumn) < name);
    QVERIFY(header->sectionSize(Task::ProgressColumn) < progress);
    QCOMPARE(header->sectionSize(Task::StatusColumn), status);
    // The columns fill the viewport exactly, leaving neither a gap nor anything to scroll to
    // sideways.
    QCOMPARE(header->length(), m_window->form().DownloadList->viewport()->width());
    m_window->resize(1900, 600);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(Task::NameColumn), name);
}

// Chosen in the settings, a language reaches the value columns at once, all but the one the user
// sized, and the login form with its links and an open prompt.
void TestWindowFit::languageSwitchReachesListsAndLoginForm()
{
    m_window = WindowFixtures::buildQuietWindow(AccountFlag::Anonymous
                                                | AccountFlag::BandwidthLimited);
    QVERIFY(m_window);
    m_window->resize(DefaultWindow);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    MyListWidget *list = m_window->form().DownloadList;
    QHeaderView *header = list->header();
    // Seven pixels off the fitted width, so a refit caused by the language switch would show as a
    // change from this value.
    const int dragged = header->sectionSize(Task::SpeedColumn) - 7;
    header->resizeSection(Task::SpeedColumn, dragged);
    LoginForm *login = m_window->findChild<LoginForm *>();
    auto *loginEdit = login->form()->findChild<QLineEdit *>("loginEdit");
    // Pressed before the switch, so the prompt read at the end has to change its texts while it is
    // open.
    QTest::keyClick(loginEdit, Qt::Key_Return);

    m_window->form().actionUstawienia->trigger();
    auto *settings = m_window->findChild<Settings *>();
    QVERIFY(settings);
    settings->form().language->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    settings->close();

    QCOMPARE(header->sectionSize(Task::SpeedColumn), dragged);
    // Fetched after the switch, so the texts are in the new language. The speed column is left out
    // because its dragged width is not fitted to its values.
    QMap<int, QStringList> values = activeValues();
    values.remove(Task::SpeedColumn);
    const QStringList cells = cutCells(list, values, Tasks::instance()->statusIcon(Task::Running));
    QVERIFY2(cells.isEmpty(), qPrintable(cells.join('\n')));
    // The kept speed column may push the total past the viewport, but by no more than its own
    // width.
    QVERIFY(list->header()->length() <= list->viewport()->width() + dragged);

    auto *passEdit = login->form()->findChild<QLineEdit *>("passEdit");
    QCOMPARE(passEdit->placeholderText(), QString("Hasło"));
    QVERIFY2(loginEdit->toolTip().startsWith("Użyj loginu i hasła z "),
             qPrintable(loginEdit->toolTip()));
    QStringList links;
    for (QLabel *label : login->links()->findChildren<QLabel *>())
        links << label->text();
    QCOMPARE(links, (QStringList{"Przypomnij hasło", "Zarejestruj się"}));
    QStringList prompt;
    for (Win7Label *label : m_window->findChildren<Win7Label *>()) {
        // A prompt is recognised by a label whose parent also holds answer buttons; other labels
        // in the window are skipped. The question goes in before its answers, so the comparison
        // fixes their order as well.
        const auto answers = label->parentWidget()->findChildren<MyHeaderButton *>();
        if (answers.isEmpty())
            continue;
        prompt << label->text();
        for (MyHeaderButton *answer : answers)
            prompt << answer->text();
    }
    QCOMPARE(prompt, (QStringList{"Zapamiętać hasło?", "Tak", "Nie"}));
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
