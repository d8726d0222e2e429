/*
 * Gathers a crash report around a dump path, shows it in a dialog and then posts or deletes it.
 * The constructor enters the known files in m_items, merges what the details file holds and writes
 * the XML before the widgets are set up. Both ways of closing go through beginClosing and upload;
 * accept also starts the program again first. m_items is the shared state: the details dialog
 * changes its include flags, upload adds the typed text, and the form and the deletion of files
 * read it. The upload runs a nested event loop, so the window still handles events meanwhile.
 */
#include "crash/crashreporter.h"

#include "core/timesource.h"
#include "core/tools.h"
#include "crash/crashdetails.h"
#include "crash/crashhandler.h"
#include "crash/multipartform.h"
#include "crash/reportpreview.h"
#include "crash/reportxml.h"
#include "platform/desktopservices.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSysInfo>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <csignal>
#include <unistd.h>

namespace {

// Only X lets one process grab another's window; elsewhere there is no screenshot.
QImage grabForeignWindow(qint64 windowId)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen)
        return QImage();
    return screen->grabWindow(WId(windowId)).toImage();
}

void killProcess(qint64 processId)
{
    ::kill(pid_t(processId), SIGKILL);
}

// The static is created at first use. The constructor already takes the screenshot, so a
// replacement must be set before the reporter is constructed.
CrashReporter::WindowGrabber &windowGrabber()
{
    static CrashReporter::WindowGrabber grabber = grabForeignWindow;
    return grabber;
}

CrashReporter::ProcessTerminator &processTerminator()
{
    static CrashReporter::ProcessTerminator terminator = killProcess;
    return terminator;
}

int &uploadTimeout()
{
    static int ms = CrashReporter::DefaultUploadTimeoutMs;
    return ms;
}

} // namespace

CrashReporter::CrashReporter(QString dumpPath, QWidget *parent)
    : QDialog(parent)
    , m_dumpPath(dumpPath)
{
    // These names go in before the details are read, so an item of the same name in the details
    // replaces the entry made here. The XML and screenshot paths are entered whether or not the
    // files come to exist; fillItemTree leaves out missing files.
    m_items.insert(QStringLiteral("minidump"), ReportItem(dumpPath, ReportItem::TemporaryFile));
    m_items.insert(QStringLiteral("report"),
                   ReportItem(dumpPath + QStringLiteral(".xml"), ReportItem::TemporaryFile));
    m_items.insert(QStringLiteral("screenshot"),
                   ReportItem(dumpPath + QStringLiteral(".png"), ReportItem::TemporaryFile));
    createReport();
    setWindowFlags(Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/CrashReporter/icon")));
    m_ui.setupUi(this);
    setMinimumSize(460, 245);
    connect(m_ui.okButton, &QPushButton::clicked, this, &CrashReporter::accept);
    connect(m_ui.cancelButton, &QPushButton::clicked, this, &CrashReporter::reject);
    // The captions are measured in bold, so that a button drawn in bold still fits its text.
    QFont bold = m_ui.okButton->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (QPushButton *button : {m_ui.okButton, m_ui.cancelButton})
        button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + 18);
}

void CrashReporter::setWindowGrabber(WindowGrabber grabber)
{
    windowGrabber() = grabber ? std::move(grabber) : WindowGrabber(grabForeignWindow);
}

void CrashReporter::setProcessTerminator(ProcessTerminator terminator)
{
    processTerminator() = terminator ? std::move(terminator) : ProcessTerminator(killProcess);
}

void CrashReporter::setUploadTimeout(int ms)
{
    uploadTimeout() = ms;
}

QString CrashReporter::osVersionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" ver ") + QSysInfo::kernelVersion();
}

// The order matters: the screenshot comes before the crashed process is ended, because its window
// goes with it, and the XML comes last so that it covers the merged items. Without details there
// is no screenshot and nothing is ended, but the XML is still built, from a null details pointer
// and the reporter's own facts.
void CrashReporter::createReport()
{
    CrashDetails details;
    const bool found = CrashDetails::take(m_dumpPath, &details);
    if (found) {
        for (auto it = details.items().constBegin(); it != details.items().constEnd(); ++it)
            m_items.insert(it.key(), it.value());
        saveScreenshot(details.number(CrashDetails::WindowId));
        terminateCrashedProcess(details.number(CrashDetails::ProcessId));
    }
    ReportXml::Input input;
    input.details = found ? &details : nullptr;
    input.items = m_items;
    input.appName = QCoreApplication::applicationName();
    input.appVersion = QCoreApplication::applicationVersion();
    input.appPath = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    input.dumpPath = m_dumpPath;
    input.osText = osVersionText();
    input.now = TimeSource::current()->currentDateTime();
    writePrivateFile(m_dumpPath + QStringLiteral(".xml"), ReportXml::build(input));
}

// Window 0 would be the whole screen, with other programs' windows on it.
void CrashReporter::saveScreenshot(qint64 windowId)
{
    if (windowId == 0)
        return;
    const QImage picture = windowGrabber()(windowId);
    if (picture.isNull())
        return;
    // The picture is encoded in memory first, so a failed encoding leaves no partial file beside
    // the dump.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG"))
        writePrivateFile(m_dumpPath + QStringLiteral(".png"), png);
}

// The crashed process starts the reporter itself and waits for it: an id that is not our
// parent's comes from a stale or forged file and belongs to someone else.
void CrashReporter::terminateCrashedProcess(qint64 processId)
{
    // The test for a positive id matters because kill takes 0 and negative numbers as groups of
    // processes. Once the parent has died, getppid gives another id, so its old number no longer
    // matches.
    if (processId > 0 && processId == qint64(getppid()))
        processTerminator()(processId);
}

// Replaces whatever the file held and returns true only when write took the whole content. The
// permissions are set between opening and writing, which also narrows the mode of a file that was
// there before.
bool CrashReporter::writePrivateFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.write(content) == content.size();
}

void CrashReporter::accept()
{
    if (!beginClosing())
        return;
    // The new instance starts before the upload, so a slow network does not hold up the restart. A
    // failed start is only reported; the upload and the closing go on.
    if (!DesktopServices::current()->startDetached(
                QCoreApplication::applicationFilePath(), QStringList(), nullptr))
        Messages::current()->show(Messages::Warning,
                                  tr("Kavro has failed to restart itself."),
                                  tr("Kavro has failed to restart itself. Please do it manually."));
    upload(m_ui.sendReport->isChecked());
    QDialog::accept();
}

// Differs from accept only in not restarting the program: the report is still sent when the box is
// ticked. QDialog also comes here for Escape and the window's close button.
void CrashReporter::reject()
{
    if (!beginClosing())
        return;
    upload(m_ui.sendReport->isChecked());
    QDialog::reject();
}

// A second close while the upload runs is ignored; the window closes once it is done.
bool CrashReporter::beginClosing()
{
    // Disabling the buttons is not enough, because Escape and the window's close button reach
    // reject without them while the upload's event loop runs. The flag is not cleared again, so
    // one reporter closes once.
    if (m_closing)
        return false;
    m_closing = true;
    m_ui.okButton->setEnabled(false);
    m_ui.cancelButton->setEnabled(false);
    m_ui.sendReport->setEnabled(false);
    return true;
}

// When nothing is to be sent, the temporary files go whether ticked or not. After a successful
// post only the ticked ones go, and after a failed one they all stay, so that the message can
// point the user to their folder.
void CrashReporter::upload(bool send)
{
    if (!send) {
        deleteTemporaryFiles(false);
        return;
    }
    m_items.insert(QStringLiteral("description"),
                   ReportItem(m_ui.comments->toPlainText(), ReportItem::Text));
    m_items.insert(QStringLiteral("e-mail"), ReportItem(m_ui.email->text(), ReportItem::Text));
    auto *movie = new QMovie(QStringLiteral(":/CrashReporter/uploading"), QByteArray(), this);
    m_ui.progressLabel->setMovie(movie);
    movie->start();
    // The body and the Content-Type header must carry the same boundary, or the receiver cannot
    // split the parts.
    const QByteArray boundary = MultipartForm::newBoundary();
    if (post(MultipartForm::build(m_items, boundary), boundary)) {
        deleteTemporaryFiles(true);
        return;
    }
    Messages::current()->show(
            Messages::Warning,
            tr("The crash report could not be sent"),
            tr("The crash report could not be sent. Its files are kept in the folder %1.")
                    .arg(QDir::toNativeSeparators(QFileInfo(m_dumpPath).absolutePath())));
}

// True when the web host took the report: no network error and a 2xx answer.
bool CrashReporter::post(const QByteArray &body, const QByteArray &boundary)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/crash").arg(Tools::webHost())));
    request.setRawHeader("Content-Type", MultipartForm::contentType(boundary));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *reply = manager.post(request, body);
    // The timer measures silence, not total time: each step of progress in either direction starts
    // it again. With the default of 60000 ms an upload may take ten minutes, as long as no gap
    // reaches one minute.
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(uploadTimeout());
    // Aborting makes the reply emit finished too, so a stall leaves the loop by the same way as an
    // answer, with an error set.
    connect(&stall, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::uploadProgress, this, [this, &stall](qint64 sent, qint64 total) {
        stall.start();
        onUploadProgress(sent, total);
    });
    connect(reply, &QNetworkReply::downloadProgress, &stall, [&stall] { stall.start(); });
    connect(reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
    stall.start();
    m_loop.exec();
    // Without an HTTP answer the attribute is empty and toInt gives 0, which fails the test below.
    // A status of 204 divides to 2 and passes; 302 divides to 3 and does not.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool accepted = reply->error() == QNetworkReply::NoError && status / 100 == 2;
    delete reply;
    return accepted;
}

void CrashReporter::onUploadProgress(qint64 sent, qint64 total)
{
    // A total of 0 or less, which Qt uses for an empty or unknown size, has no percentage.
    if (total <= 0)
        return;
    // The fraction is cut off, not rounded: 199 of 200 is 99.5 and shows as 99%. Setting a text
    // also takes the place of the movie that upload put in the label.
    m_ui.progressLabel->setText(QStringLiteral("%1%").arg(qint64(double(sent) * 100 / total)));
}

// Only files in the crash handler's own folder are ours to delete: a path that a damaged or
// forged details file names may be any file of the user's.
void CrashReporter::deleteTemporaryFiles(bool sentOnly)
{
    for (const ReportItem &item : qAsConst(m_items)) {
        const QString path = QString::fromUtf8(item.data);
        if (item.kind == ReportItem::TemporaryFile && (item.include || !sentOnly)
            && isCrashFile(path))
            QFile::remove(path);
    }
}

// Compares the folders with links and dots resolved, so two spellings of one folder match.
// canonicalFilePath is empty for a folder that does not exist, and the test for that keeps two
// missing folders from counting as equal. Only the folder directly holding the file counts, so a
// file in a subfolder is refused.
bool CrashReporter::isCrashFile(const QString &path)
{
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(CrashHandler::dumpFolder()).canonicalFilePath();
}

// setupUi connects this slot through its name, made of the widget's object name and the signal.
// Renaming either one breaks the link without a compile error.
void CrashReporter::on_addComment_linkActivated(const QString &)
{
    m_ui.addComment->hide();
    auto *animation = new QPropertyAnimation(m_ui.commentGroup, "maximumHeight", this);
    animation->setStartValue(m_ui.commentGroup->maximumHeight());
    animation->setEndValue(230);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QPropertyAnimation::finished, this, &CrashReporter::onCommentGroupExpanded);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The animation ends with a maximum height of 230, which would keep the group from growing with
// the window. The limit is lifted here, and the minimum stops the layout from squeezing the group
// shut again.
void CrashReporter::onCommentGroupExpanded()
{
    m_ui.commentGroup->setMinimumHeight(170);
    m_ui.commentGroup->setMaximumHeight(QWIDGETSIZE_MAX);
}

void CrashReporter::on_reportDetails_linkActivated(const QString &)
{
    // The dialog is on the stack and owns its widgets, so they go when the slot returns. Ticks
    // changed in the tree reach m_items only when the user presses OK.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Report details"));
    dialog.resize(805, 600);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QWidget(&dialog);
    top->setObjectName(QStringLiteral("topWidget"));
    top->setStyleSheet(QStringLiteral("#topWidget { background: white; }"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(12, 12, 12, 12);
    topLayout->setSpacing(8);
    auto *group = new QGroupBox(tr("Report details"), top);
    group->setStyleSheet(QStringLiteral("QGroupBox { border: 0; padding-left: 20px; padding-top: "
                                        "20px; font-size: 15px; } QGroupBox::title { color: "
                                        "#4e4e4e; }"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(12, 12, 12, 12);
    groupLayout->setSpacing(6);
    auto *tree = new QTreeWidget(group);
    auto *preview = new QTextBrowser(group);
    groupLayout->addWidget(tree);
    groupLayout->addWidget(preview);
    topLayout->addWidget(group);
    layout->addWidget(top);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(18, 12, 18, 12);
    bottom->setSpacing(8);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    preview->setReadOnly(true);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    preview->setFont(font);
    fillItemTree(tree);
    // Connected before a row is selected below, so that this first selection already fills the
    // preview.
    connect(tree, &QTreeWidget::itemSelectionChanged, preview, [this, tree, preview] {
        showItemPreview(tree, preview);
    });
    const QList<QTreeWidgetItem *> report
            = tree->findItems(QStringLiteral("report"), Qt::MatchExactly, 0);
    if (!report.isEmpty())
        report.first()->setSelected(true);
    if (dialog.exec() == QDialog::Accepted)
        applyItemSelection(tree);
}

void CrashReporter::fillItemTree(QTreeWidget *tree)
{
    tree->setHeaderLabels({tr("Name"), tr("Value"), tr("Size")});
    tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    tree->header()->resizeSection(2, 80);
    tree->setRootIsDecorated(false);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setStyleSheet(
            QStringLiteral("QTreeWidget { outline: none; } QTreeWidget::item { height: 21px; }"));
    // A row is 21 pixels high, as the style sheet sets it, and two rows are added to the count.
    // Items that get no row below are counted too: 5 items give 147 pixels in any case.
    tree->setFixedHeight((m_items.size() + 2) * 21);
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const bool file = it->kind == ReportItem::File || it->kind == ReportItem::TemporaryFile;
        const QString value = QString::fromUtf8(it->data);
        // Items skipped here cannot be unticked by the user, and their include flag stays as it
        // was.
        if (it->kind == ReportItem::CustomField || (file && !QFileInfo::exists(value)))
            continue;
        // For a file the data is its path, so the size comes from the disk; for the other kinds
        // the data is the content itself.
        const qint64 size = file ? QFileInfo(value).size() : it->data.size();
        auto *row = new QTreeWidgetItem(tree, {it.key(), value, ReportPreview::formatSize(size)});
        row->setCheckState(0, it->include ? Qt::Checked : Qt::Unchecked);
    }
}

// Rows are matched by the name in column 0, which fillItemTree took from the item's key. The flag
// set here also decides which files are deleted after sending.
void CrashReporter::applyItemSelection(QTreeWidget *tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = tree->topLevelItem(i);
        const auto item = m_items.find(row->text(0));
        if (item != m_items.end())
            item->include = row->checkState(0) == Qt::Checked;
    }
}

void CrashReporter::showItemPreview(QTreeWidget *tree, QTextBrowser *preview)
{
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    if (selected.isEmpty())
        return;
    const ReportItem item = m_items.value(selected.first()->text(0));
    // Items that are not files have their text in the Value column already, so the preview keeps
    // what it last showed.
    if (item.kind != ReportItem::File && item.kind != ReportItem::TemporaryFile)
        return;
    ReportPreview::Format format;
    const QString text = ReportPreview::ofFile(QString::fromUtf8(item.data), &format);
    // Plain text is set as such, so that any markup inside it is shown and not interpreted.
    if (format == ReportPreview::PlainText)
        preview->setPlainText(text);
    else
        preview->setHtml(text);
}
