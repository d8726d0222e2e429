/*
 * Builds the status bar and keeps its labels, limit box and toggles in step with the settings, the
 * session and the visible list. build creates and arranges the widgets and has to run before
 * update, which reads the labels by index. update is the way in for new figures: a speed update
 * refreshes the numbers, a full update the toggles and limit caption as well. In the other
 * direction, changes to the box and toggles are written to the store under the keys of the
 * direction in view. Code that sets these widgets must therefore keep its own changes from passing
 * as the user's.
 */
#include "app/statusbarcontroller.h"

#include <QFont>
#include <QSignalBlocker>

#include "app/kavrotexts.h"
#include "core/appflags.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "widgets/mylistwidget.h"
#include "widgets/mytoolseparator.h"
#include "widgets/toolbarspacer.h"
#include "widgets/toolbarstretch.h"
#include "widgets/win7label.h"

namespace {

// The labels are used by index: 0 speed, 1 remaining, 2 queue or selection, 3 account, 4 the
// caption of the limit box. A change of order has to reach fill and every update method.
constexpr int StatusLabelCount = 5;
// In KB/s, the box's upper bound when the account sets none.
constexpr int MaxSpeedLimit = 102400;
// Limits up to this many KB/s are taken for keystrokes on the way to a larger one.
constexpr int SmallestSpeedLimit = 10;

// The settings of one direction.
struct DirectionKeys
{
    QString speedLimit;
    QString shutdownFiles;
    QString shutdownAction;
    QString shutdownEnabled;
};

// Keeps the choice of direction in one place, so that reading and writing a setting cannot use
// different keys.
DirectionKeys directionKeys(bool upload)
{
    if (upload)
        return {Key::ConnectionUploadSpeedLimit,
                Key::ShutdownUploadShutdownFiles,
                Key::ShutdownUploadShutdownAction,
                Key::ShutdownUploadShutdownEnabled};
    return {Key::ConnectionDownloadSpeedLimit,
            Key::ShutdownDownloadShutdownFiles,
            Key::ShutdownDownloadShutdownAction,
            Key::ShutdownDownloadShutdownEnabled};
}

struct QueueCount
{
    // Tells whether the user's selection was counted, which also decides the label's caption.
    bool selection = false;
    int count = 0;
    // Full sizes, including what has already been transferred.
    double total = 0;
    // What the counted tasks still have to move: those waiting, and those running now.
    qulonglong waiting = 0;
    qulonglong running = 0;
};

// The speed tick's sum already holds every running task of the direction, a selected one too;
// without that sum the selected running tasks speak for themselves.
qulonglong remainingOnce(const QueueCount &queue, qulonglong runningSum)
{
    // With 100 MB waiting, 30 MB left in a selected running task and a sum of 40 MB, the result is
    // 140 MB, as the 30 are part of the 40. With a sum of 0 it is 130 MB.
    return queue.waiting + (runningSum > 0 ? runningSum : queue.running);
}

// The selected tasks of the list, or else its queued ones (all of them in a finished list).
QueueCount countTasks(MyListWidget *list, bool finished)
{
    QueueCount result;
    // The program's order: a list, then the collection; released the other way round.
    list->lock();
    Tasks::instance()->lock();
    // A selection replaces the whole list, and then each selected task counts whatever its status;
    // the test for queued tasks below applies only without one.
    QList<Task *> counted = list->selectedTasks();
    result.selection = !counted.isEmpty();
    if (!result.selection)
        counted = list->tasks();
    for (const Task *task : qAsConst(counted)) {
        if (!result.selection && !finished && task->status() != Task::Queued)
            continue;
        const qint64 size = task->hashcode()->size();
        // The remainder is held at zero before the unsigned cast: a task of 100 bytes with 120
        // transferred would otherwise add an enormous number. In a finished list the whole size
        // counts as left, but updateQueueLabel returns 0 for those lists.
        const qint64 done = finished ? 0 : qint64(task->transferred());
        ++result.count;
        result.total += size;
        (task->isActive() ? result.running : result.waiting)
                += qulonglong(qMax<qint64>(0, size - done));
    }
    Tasks::instance()->unlock();
    list->unlock();
    return result;
}

// The account's own download limit, which bounds the box, or 0: a limited account whose
// service names no limit sets its box as any other account does.
int boxAccountLimit(bool upload)
{
    // Uploads are never bounded by the account here, nor are downloads while the session lacks the
    // limited flag.
    if (upload || !sessionRecord.hasFlag(AccountFlag::BandwidthLimited))
        return 0;
    return qMax(FileServerList::instance()->accountDownloadLimit(), 0);
}

QString styleForLimit(int value)
{
    // Matches the threshold in limitBoxValueChanged: 0 and values up to 10 look normal, 11 and
    // more appear red and bold as a limit in force.
    return value > SmallestSpeedLimit
            ? QStringLiteral("QSpinBox { color: red; font-weight: bold; }")
            : QStringLiteral("QSpinBox { font-weight: normal; }");
}

void setToggleIcon(QToolButton *button, const QString &on, const QString &off)
{
    // Both pictures live in one icon, and Qt picks by the checked state, so the button has to be
    // checkable for the first one ever to show.
    QIcon icon;
    icon.addFile(on, QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(off, QSize(), QIcon::Normal, QIcon::Off);
    button->setIcon(icon);
    button->setCheckable(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; margin: 0; padding: 0; }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(16, 16);
}

} // namespace

// Creates no labels and connects nothing; that is left to build.
StatusBarController::StatusBarController(QWidget *window, const Ui::KavroClass &form)
    : QObject(window)
    , m_ui(form)
    , m_bar(window)
{
}

void StatusBarController::build()
{
    // Created without a parent; the tool bar takes ownership when fill adds them.
    for (int i = 0; i < StatusLabelCount; ++i)
        m_labels.append(new Win7Label(QString(), nullptr, false));
    m_bar.setObjectName(QStringLiteral("StatusBar"));
    m_bar.setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_bar.addWidget(new ToolBarStretch);
    connect(&m_limitBox,
            qOverload<int>(&QSpinBox::valueChanged),
            this,
            &StatusBarController::limitBoxValueChanged);
    connect(&m_shutdownButton,
            &QAbstractButton::toggled,
            this,
            &StatusBarController::shutdownToggled);
    connect(&m_clipboardButton,
            &QAbstractButton::toggled,
            this,
            &StatusBarController::clipboardToggled);
    // A set limit shows in bold.
    QFont bold = m_limitBox.font();
    // The bold font is used for measuring only, so that the wider digits of a set limit fit into
    // the box.
    bold.setBold(true);
    m_limitBox.setMaximumWidth(Tools::fontScaled(80, bold));
    m_limitBox.setSingleStep(50);
    setToggleIcon(&m_shutdownButton,
                  QStringLiteral(":/Kavro/shutdown_on"),
                  QStringLiteral(":/Kavro/shutdown_off"));
    setToggleIcon(&m_clipboardButton,
                  QStringLiteral(":/Kavro/clipboard_on"),
                  QStringLiteral(":/Kavro/clipboard_off"));
    fill();
    Tools::instance()->registerWidget(&m_limitBox);
}

// Labels between stretches and status separators, then the limit box and the two toggles
// between fixed spacers. On a narrow bar the labels give way, the least read first: queue,
// limit caption, account, remaining, speed.
void StatusBarController::fill()
{
    // Each group holds a label together with the stretches and separator in front of it, so a
    // label that gives way leaves no stray separator behind.
    QList<QList<QAction *>> labelGroups;
    for (int i = 0; i < StatusLabelCount; ++i) {
        QList<QAction *> group;
        // The first label has nothing to its left to be divided from, so its group is the label
        // alone.
        if (i > 0) {
            group << m_bar.addWidget(new ToolBarStretch)
                  << m_bar.addWidget(new MyToolSeparator(true))
                  << m_bar.addWidget(new ToolBarStretch);
        }
        labelGroups << (group << m_bar.addWidget(m_labels.at(i)));
    }
    const QList<QWidget *> tail = {&m_limitBox, &m_clipboardButton, &m_shutdownButton};
    for (QWidget *widget : tail) {
        // The limit box follows the labels without a separator; each toggle gets one, with a
        // spacer on either side.
        if (widget != tail.first()) {
            m_bar.addWidget(new ToolBarSpacer);
            m_bar.addWidget(new MyToolSeparator(true));
        }
        m_bar.addWidget(new ToolBarSpacer);
        m_bar.addWidget(widget);
    }
    m_bar.addWidget(new ToolBarSpacer);
    // The first group listed is the first to go, so this order is the reverse of importance and
    // not that of the bar.
    m_bar.setYieldingGroups({labelGroups.at(2),
                             labelGroups.at(4),
                             labelGroups.at(3),
                             labelGroups.at(1),
                             labelGroups.at(0)});
}

bool StatusBarController::uploadPageShown() const
{
    // Relies on the tab order matching the page constants; any other page counts as download.
    const int page = m_ui.tabWidget->currentIndex();
    return page == ActiveUploadsPage || page == FinishedUploadsPage;
}

// remaining comes in as the bytes left in the running tasks of the direction and is replaced by
// the total including waiting ones. A negative transferSpeed means it is unknown: the speed and
// remaining labels then keep their text while the others are refreshed.
void StatusBarController::update(StatusBarUpdateMode mode,
                                 float transferSpeed,
                                 qulonglong remaining)
{
    // A hidden bar skips the regular tick, but a full update still goes through, so its content is
    // right when it is shown again.
    if (m_bar.isHidden() && mode == SpeedUpdate)
        return;
    const bool upload = uploadPageShown();
    // Each tick would put the stored value back between two keystrokes.
    fillLimitBox(mode == SpeedUpdate && m_limitBox.hasFocus());
    if (mode == FullUpdate)
        updateToggles(upload);
    updateAccountLabel();
    remaining = updateQueueLabel(upload, remaining);
    if (transferSpeed < 0)
        return;
    // Seconds, rounded down: 10485760 bytes at 1048576 per second give 10. At no speed, or with
    // less than a second to go, eta is 0 and no time is shown.
    const qint64 eta = transferSpeed > 0 ? qint64(remaining / transferSpeed) : 0;
    m_labels.at(0)->setText(
            KavroTexts::tr("%1 speed: %2/s")
                    .arg(upload ? KavroTexts::tr("Upload") : KavroTexts::tr("Download"),
                         Tools::formatSize(qint64(transferSpeed))));
    QString text = KavroTexts::tr("Remaining: ") + Tools::formatSize(qint64(remaining));
    if (eta > 0)
        text += QStringLiteral(" (") + Tools::formatDuration(eta) + QLatin1Char(')');
    m_labels.at(1)->setText(text);
}

// Counts what the visible list holds for the label; returns what remains of the direction,
// the running tasks' remaining bytes given, or 0 on a finished page.
qulonglong StatusBarController::updateQueueLabel(bool upload, qulonglong running)
{
    // The finished lists are recognized by being visible; when neither is, the open page's
    // direction picks the queue list, even if that list is itself out of sight.
    QString caption = KavroTexts::tr("Files in queue: ");
    MyListWidget *list = upload ? m_ui.UploadList : m_ui.DownloadList;
    if (m_ui.UploadedList->isVisible()) {
        caption = KavroTexts::tr("Uploaded: ");
        list = m_ui.UploadedList;
    } else if (m_ui.DownloadedList->isVisible()) {
        caption = KavroTexts::tr("Downloaded: ");
        list = m_ui.DownloadedList;
    }
    const bool finished = list == m_ui.UploadedList || list == m_ui.DownloadedList;
    const QueueCount queue = countTasks(list, finished);
    if (queue.selection)
        caption = KavroTexts::tr("Selected files: ");
    m_labels.at(2)->setText(caption + QString::number(queue.count) + QStringLiteral(" (")
                            + Tools::formatSize(qint64(queue.total)) + QLatin1Char(')'));
    // Finished files have nothing left to move, so the running sum is dropped too.
    return finished ? 0 : remainingOnce(queue, running);
}

// The shutdown tool tip and both toggles follow the settings; so does the limit caption.
void StatusBarController::updateToggles(bool upload)
{
    const DirectionKeys keys = directionKeys(upload);
    const int files = Tools::store()->value(keys.shutdownFiles, 0).toInt();
    // Absent, the completion steps close the program: the tip says what they will do.
    const int action = Tools::store()->value(keys.shutdownAction, 1).toInt();
    // Two or more are given as a number, 1 has its own text, and 0, the default, stands for all
    // files.
    const QString filesText = files > 1 ? KavroTexts::tr("%1 files").arg(files)
            : files == 1                ? KavroTexts::tr("1 file")
                                        : KavroTexts::tr("all files");
    const QString dirText = upload ? KavroTexts::tr("upload", "shutdown")
                                   : KavroTexts::tr("download", "shutdown");
    m_shutdownButton.setToolTip(
            KavroTexts::tr("After %1 %2 %3").arg(dirText, filesText, shutdownText(action)));
    // setChecked emits toggled when the state changes, so the handler runs for this too and has to
    // recognize a value that is already stored.
    m_shutdownButton.setChecked(Tools::store()->value(keys.shutdownEnabled, false).toBool());
    // Here the handler simply writes back the value just read.
    m_clipboardButton.setChecked(
            Tools::store()->value(Key::MainLookForHashcodeInClipboard, true).toBool());
    m_labels.at(4)->setText(
            KavroTexts::tr("%1 speed limit:")
                    .arg(upload ? KavroTexts::tr("Upload") : KavroTexts::tr("Download")));
}

QString StatusBarController::shutdownText(int action)
{
    // The numbers are those kept in the settings, so they must not be renumbered. An unknown one
    // gives an empty text and the tool tip ends after the file count.
    switch (action) {
    case 0:
        return KavroTexts::tr("shutdown computer.");
    case 1:
        return KavroTexts::tr("close Kavro.");
    case 2:
        return KavroTexts::tr("restart computer.");
    case 3:
        return KavroTexts::tr("hibernate computer.");
    case 4:
        return KavroTexts::tr("suspend computer.");
    case 5:
        return KavroTexts::tr("log off.");
    default:
        return QString();
    }
}

void StatusBarController::updateAccountLabel()
{
    // Exactly 0 left is already red.
    const QString color
            = sessionRecord.transferLeft > 0 ? QStringLiteral("green") : QStringLiteral("red");
    const QString transferText = KavroTexts::tr("Transfer left: <b style=\"color: %1;\">%2</b>")
                                         .arg(color, Tools::formatSize(sessionRecord.transferLeft));
    const QString pointsText = sessionRecord.hasFlag(AccountFlag::Anonymous)
            ? QString()
            : KavroTexts::tr("Collected points: <b style=\"color: green;\">%1</b>")
                      .arg(sessionRecord.points);
    const QDate expiry = sessionRecord.premiumExpiry;
    QString premiumText;
    // The expiry day itself still counts, as only dates are compared; an invalid or past date
    // leaves the line out.
    if (expiry.isValid() && expiry >= TimeSource::current()->currentDateTime().date())
        premiumText = KavroTexts::tr("Premium account expires: <b style=\"color: "
                                     "green;\">%1</b><br />")
                              .arg(expiry.toString(KavroTexts::tr("yyyy-MM-dd")));
    QString text = transferText;
    QString toolTip = premiumText + transferText + QStringLiteral("<br />") + pointsText;
    // A limited session replaces the transfer figure on the bar with the kind of account. For a
    // premium one the figure stays in the tool tip; for a free one the tip shrinks to the points,
    // which are empty for an anonymous session.
    if (sessionRecord.hasFlag(AccountFlag::BandwidthLimited)) {
        if (sessionRecord.hasFlag(AccountFlag::Premium)) {
            text = KavroTexts::tr("Limited account");
        } else {
            text = KavroTexts::tr("Free account");
            toolTip = pointsText;
        }
    }
    m_labels.at(3)->setText(text);
    m_labels.at(3)->setToolTip(toolTip);
}

void StatusBarController::updateLimitBox()
{
    // Puts the stored value back even while the user has the box in focus, unlike the regular
    // tick.
    fillLimitBox(false);
}

void StatusBarController::fillLimitBox(bool keepValue)
{
    const bool upload = uploadPageShown();
    const int limit = Tools::store()->value(directionKeys(upload).speedLimit, 0).toInt();
    // Changing the maximum or the value would emit valueChanged, and limitBoxValueChanged would
    // store the result as if the user had typed it.
    const QSignalBlocker blocker(&m_limitBox);
    int maximum = MaxSpeedLimit;
    int value = limit;
    const int accountLimit = boxAccountLimit(upload);
    if (accountLimit > 0) {
        maximum = accountLimit;
        // No stored limit means the account's own: with an account limit of 300, a stored 0 or 500
        // shows as 300 and a stored 200 as 200. The store itself is not changed.
        value = limit > 0 && limit < maximum ? limit : maximum;
        m_limitBox.setToolTip(
                KavroTexts::tr("Free account has download speed limit. If you want to download "
                               "files without limits, buy premium account at ")
                + Tools::webHost());
    } else if (sessionRecord.hasFlag(AccountFlag::BandwidthLimited)) {
        m_limitBox.setToolTip(QString());
    }
    // Set before the value, because the box cuts values to its current maximum: going from a bound
    // of 300 to a stored 5000 the other way round would leave 300. It applies to a kept value too.
    m_limitBox.setMaximum(maximum);
    if (!keepValue)
        m_limitBox.setValue(value);
    // Styled by what the box now holds, which differs from the stored limit when the typed value
    // was kept.
    m_limitBox.setStyleSheet(styleForLimit(m_limitBox.value()));
}

void StatusBarController::limitBoxValueChanged(int value)
{
    // Typing 500 passes through 5, which is ignored, and 50, which is stored until 500 replaces
    // it. 0 goes on, as it switches the limit off.
    if (value > 0 && value <= SmallestSpeedLimit)
        return;
    m_limitBox.setStyleSheet(styleForLimit(value));
    const bool upload = uploadPageShown();
    const int accountLimit = boxAccountLimit(upload);
    // Under an account limit, switching off or going beyond it is refused and the box returns to
    // the stored or the account's value; nothing is stored and no signal is emitted.
    if (accountLimit > 0 && (value == 0 || value > accountLimit)) {
        updateLimitBox();
        return;
    }
    // Stored before the signal, so that a receiver reading the setting, as
    // SpeedUpdates::applyLimits does, finds the new value.
    Tools::store()->setValue(directionKeys(upload).speedLimit, value);
    emit limitChanged();
}

void StatusBarController::clipboardToggled(bool checked)
{
    Tools::store()->setValue(Key::MainLookForHashcodeInClipboard, checked);
}

void StatusBarController::shutdownToggled(bool checked)
{
    const bool upload = uploadPageShown();
    const QString key = directionKeys(upload).shutdownEnabled;
    // A full update sets the button to the stored state; that is no new start of the count.
    if (Tools::store()->value(key, false).toBool() == checked)
        return;
    // Turning the option on or off starts the count of finished files of this direction again, so
    // files finished earlier do not count towards the number set.
    Tools::store()->setValue(key, checked);
    (upload ? finishedUploadCount : finishedDownloadCount) = 0;
}

void StatusBarController::retranslate()
{
    m_bar.setWindowTitle(KavroTexts::tr("Status"));
    // Qt shows this text in place of the number when the box is at its minimum.
    m_limitBox.setSpecialValueText(KavroTexts::tr("off"));
    m_limitBox.setSuffix(KavroTexts::tr(" KB/s"));
    m_clipboardButton.setToolTip(KavroTexts::tr("Look for hashcode in clipboard"));
    // Without a bandwidth limit there is no tool tip text to translate; otherwise the wording
    // depends on whether the account is premium.
    if (!sessionRecord.hasFlag(AccountFlag::BandwidthLimited))
        return;
    if (sessionRecord.hasFlag(AccountFlag::Premium))
        m_limitBox.setToolTip(KavroTexts::tr("You ran out of transfer and download bandwidth has "
                                             "been limited. Transfer renews daily at 00:00, but "
                                             "you can buy additional transfer packages at ")
                              + Tools::webHost());
    else
        m_limitBox.setToolTip(KavroTexts::tr("Download bandwidth is limited for free account. If "
                                             "you want to download files with no limits, buy "
                                             "premium account at ")
                              + Tools::webHost());
}
