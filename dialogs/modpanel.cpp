/*
 * Turns pasted text into rows, each tied to a Hashcode and a numeric id, and runs at most one
 * request per row. An edit of the text stops the requests and rebuilds the list. A check or a
 * delete goes from startRequests() to a provider per row, whose signals come back to the handlers;
 * these find their row through requestOf(), write the outcome into it and finish with
 * endRequest(). The details of a check stay in the row's data, from which showSelectedFileInfo()
 * fills the label.
 */
#include "dialogs/modpanel.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDateTime>
#include <QSignalBlocker>
#include <QTimer>

#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "core/vexoprovider.h"
#include "dialogs/showhashcode.h"
#include "platform/messages.h"
#include "widgets/myheaderview.h"
#include "widgets/mylistwidgetitem.h"

namespace {

enum Column {
    CheckColumn = 0,
    NameColumn = 1,
    SizeColumn = 2,
    UploaderColumn = 3,
    StatusColumn = 4
};

// Column 0 holds the row's key and id, column 2 the four texts of the file information. Both
// stay clear of the list's sort-kind role.
constexpr int HashcodeRole = Qt::UserRole;
// The same number as ServerSizeRole, without a clash: a tree item keeps its data per column, and
// the id lies in column 0, the size text in column 2.
constexpr int RowIdRole = Qt::UserRole + 2;
constexpr int ServerSizeRole = Qt::UserRole + 2;
constexpr int KeySizeRole = Qt::UserRole + 3;
constexpr int LastDownloadRole = Qt::UserRole + 4;
constexpr int UploadEndedRole = Qt::UserRole + 5;

// Set on a provider to lead from a signal's sender back to its row; the id is stored rather than a
// row pointer, which could outlive the row.
const char *const RowIdProperty = "rowId";

// Accepts a null row, so that callers can pass on an empty selection; null also when the row holds
// no Hashcode.
Hashcode *hashcodeOf(const QTreeWidgetItem *row)
{
    return row ? qobject_cast<Hashcode *>(row->data(CheckColumn, HashcodeRole).value<QObject *>())
               : nullptr;
}

bool isChecked(const QTreeWidgetItem *row)
{
    return row->checkState(CheckColumn) == Qt::Checked;
}

// Without a colour, the status takes the list's own.
void setStatus(QTreeWidgetItem *row, const QString &status, const QColor &colour = QColor())
{
    // The empty variant removes a colour set earlier: a row left red by a failure returns to the
    // list's colour when "Checking..." is written.
    row->setData(StatusColumn,
                 Qt::ForegroundRole,
                 colour.isValid() ? QVariant(QBrush(colour)) : QVariant());
    row->setText(StatusColumn, status);
}

// The text goes in as markup, unescaped. The callers here pass statuses, sizes, times and the
// dashes, which are markup themselves.
QString coloured(const QString &text, const char *colour)
{
    return QStringLiteral("<b style=\"color: %1;\">%2</b>").arg(QLatin1String(colour), text);
}

QString sizeText(qint64 bytes)
{
    return ModPanel::tr("%1 (%2 bytes)").arg(Tools::formatSize(bytes)).arg(bytes);
}

// The server sends 64 bits, of which only the low 32 are a time.
QString timeText(qint64 seconds)
{
    // The cast drops the high half: 2^32 + 5 is read as 5 seconds after the epoch. The result is
    // in local time.
    return QDateTime::fromSecsSinceEpoch(quint32(seconds))
            .toString(ModPanel::tr("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

ModPanel::ModPanel(QWidget *parent, const QString &hashcodes)
    : QDialog(parent)
{
    // Without the moderator right the form is never built, so m_ui must not be used on this path.
    // The close waits for the event loop, because the caller may show the dialog only after the
    // constructor returns.
    if (!(sessionRecord.rights & RightsFlag::Moderator)) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // Also connects the on_... slots by object name, so the text field can already trigger them
    // below.
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui.deleteFile->setEnabled(false);
    m_ui.save->setEnabled(false);
    setUpList();
    connect(m_ui.hcList, &QTreeWidget::itemChanged, this, &ModPanel::updateHeaderCheckState);
    connect(m_ui.hcList->headerView(),
            &MyHeaderView::checkBoxStateChanged,
            this,
            &ModPanel::setAllHashcodesChecked);
    connect(m_ui.hcList, &QTreeWidget::itemSelectionChanged, this, &ModPanel::showSelectedFileInfo);
    // Comes after the connections: setting the text builds the rows and selects the first, and
    // that selection must already reach showSelectedFileInfo().
    if (!hashcodes.isEmpty())
        m_ui.textEdit->setPlainText(hashcodes);
    m_ui.textEdit->setFocus();
}

ModPanel::~ModPanel()
{
    // Covers a dialog deleted without a close event. After a close the table is empty and this
    // does nothing.
    stopRequests();
}

void ModPanel::setUpList()
{
    MyListWidget *list = m_ui.hcList;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(true);
    list->setDragDropEnabled(false);
    list->setInternalMoveEnabled(false);
    MyHeaderView *header = list->headerView();
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(CheckColumn, QHeaderView::Fixed);
    header->resizeSection(CheckColumn, 20);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int column = SizeColumn; column <= StatusColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setCheckable(true);
    header->setCheckBoxOffset(QPoint(3, 0));
    header->setSortOnClick(true);
    header->setCheckState(0);
}

void ModPanel::closeEvent(QCloseEvent *event)
{
    stopRequests();
    QDialog::closeEvent(event);
}

// Requests still running belong to rows that go: stopped here, they report to nobody.
void ModPanel::on_textEdit_textChanged()
{
    stopRequests();
    MyListWidget *list = m_ui.hcList;
    // The keys are children of the dialog, not of their rows, so clearing the list would leave
    // them in memory until the dialog goes.
    for (QTreeWidgetItem *row : list->topLevelItems(true)) {
        if (Hashcode *hashcode = hashcodeOf(row))
            hashcode->deleteLater();
    }
    list->clear();
    {
        // Filling a row changes its data many times, and each change would run
        // updateHeaderCheckState(). With the list silent, the header's state is set by hand at the
        // end of this block.
        const QSignalBlocker blocker(list);
        const QString text = m_ui.textEdit->toPlainText();
        // When no key is recognised in a text that is not empty, the whole text is tried as a
        // single key, and parse() decides.
        QStringList candidates = extractHashcodes(text);
        if (candidates.isEmpty() && !text.isEmpty())
            candidates.append(text);
        // Inserted unsorted, so that the rows keep the order in which the keys were found.
        list->setSortingEnabled(false);
        for (const QString &candidate : qAsConst(candidates)) {
            auto *hashcode = new Hashcode;
            hashcode->setParent(this);
            // A key that parses stays with the dialog as its parent; one that does not is deleted
            // at once and gets no row.
            if (hashcode->parse(candidate))
                addRow(hashcode);
            else
                delete hashcode;
        }
        list->setSortingEnabled(true);
        list->headerView()->setCheckState(1);
    }
    // Done after the blocker has gone, so that the selection is reported and the first file's
    // details appear.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

void ModPanel::addRow(Hashcode *hashcode)
{
    auto *row = new MyListWidgetItem(m_ui.hcList);
    row->setData(CheckColumn, HashcodeRole, QVariant::fromValue<QObject *>(hashcode));
    // Counts on from 1 and is not reset when the list is rebuilt, so a new row never takes the id
    // of an earlier one. A row without an id would read as 0, which is not given out.
    row->setData(CheckColumn, RowIdRole, ++m_lastRowId);
    row->setCheckState(CheckColumn, Qt::Checked);
    row->setData(NameColumn, Qt::ForegroundRole, QVariant());
    row->setText(NameColumn, hashcode->fileName());
    row->setItemType(SizeColumn, MyListWidgetItem::Size);
    row->setText(SizeColumn, Tools::formatSize(hashcode->size()));
    row->setText(UploaderColumn, hashcode->uploader());
    QFont bold = row->font(StatusColumn);
    bold.setBold(true);
    row->setFont(StatusColumn, bold);
    row->setText(StatusColumn, tr("Not checked"));
}

void ModPanel::on_sprawdz_clicked()
{
    if (m_ui.textEdit->toPlainText().isEmpty())
        return;
    startRequests(false);
    // Delete and Save become available with the first check and stay so, also for texts entered
    // later.
    m_ui.deleteFile->setEnabled(true);
    m_ui.save->setEnabled(true);
}

void ModPanel::on_deleteFile_clicked()
{
    const QList<QTreeWidgetItem *> rows = m_ui.hcList->topLevelItems(true);
    if (std::none_of(rows.begin(), rows.end(), isChecked)) {
        Messages::showFor(this,
                          Messages::Warning,
                          tr("No files selected!"),
                          tr("There are no files selected."));
        return;
    }
    const QString question = tr("Do you really want to delete selected files <b>from the "
                                "server</b>? <b style=\"color: red;\">You can't undo this "
                                "operation!</b>");
    const QString title = tr("Are you sure?");
    const auto confirm = [&] { return Tools::askQuestion(title, question, true, false); };
    if (!Messages::askFor(this, confirm))
        return;
    // The check marks are read again here, after the answer, so the rows checked at this moment
    // are the ones deleted.
    startRequests(true);
}

void ModPanel::startRequests(bool deleting)
{
    for (QTreeWidgetItem *row : m_ui.hcList->topLevelItems(true)) {
        const int id = row->data(CheckColumn, RowIdRole).toInt();
        // A row with a running request is passed over. A second click thus starts nothing twice,
        // and a delete leaves out a file whose check has not ended yet.
        if (isChecked(row) && hashcodeOf(row) && !m_providers.contains(id))
            startRequest(row, deleting);
    }
}

void ModPanel::startRequest(QTreeWidgetItem *row, bool deleting)
{
    FileServerEntry *server = hashcodeOf(row)->server();
    // Fails before a provider exists, so there is no request to end and the row can be tried
    // again.
    if (!server) {
        showFailure(row, tr("Connection error!"));
        return;
    }
    const int id = row->data(CheckColumn, RowIdRole).toInt();
    auto *provider = new VexoProvider(nullptr, false, this);
    // The property leads from the provider to the row, the table from the row's id to the
    // provider. requestOf() accepts a signal only when the two agree.
    provider->setProperty(RowIdProperty, id);
    m_providers.insert(id, provider);
    if (deleting) {
        connect(provider, &AbstractProvider::connected, this, &ModPanel::handleDeleteConnected);
        connect(provider, &AbstractProvider::error, this, &ModPanel::handleDeleteError);
        connect(provider, &AbstractProvider::finished, this, &ModPanel::handleDeleteFinished);
        setStatus(row, tr("Deleting..."));
    } else {
        connect(provider, &AbstractProvider::connected, this, &ModPanel::handleConnected);
        connect(provider, &AbstractProvider::error, this, &ModPanel::handleError);
        connect(provider, &AbstractProvider::finished, this, &ModPanel::handleFinished);
        setStatus(row, tr("Checking..."));
    }
    // Comes last, so that a signal sent from within Connect() already finds the table entry and
    // the handlers.
    provider->Connect(server);
}

// A provider that is no longer in the table, or whose row has gone, is answered by nothing.
VexoProvider *ModPanel::requestOf(QTreeWidgetItem **row) const
{
    // sender() is valid only in a slot that a signal has called directly, so the handlers must not
    // be called as plain functions. The row handed back counts only when the result is not null.
    auto *provider = qobject_cast<VexoProvider *>(sender());
    if (!provider)
        return nullptr;
    const QVariant id = provider->property(RowIdProperty);
    if (!id.isValid() || m_providers.value(id.toInt()) != provider)
        return nullptr;
    *row = rowById(id.toInt());
    return *row && hashcodeOf(*row) ? provider : nullptr;
}

QTreeWidgetItem *ModPanel::rowById(int id) const
{
    for (QTreeWidgetItem *row : m_ui.hcList->topLevelItems(true)) {
        if (row->data(CheckColumn, RowIdRole).toInt() == id)
            return row;
    }
    return nullptr;
}

// Runs inside one of the provider's own signals, so the provider may not be deleted on the spot;
// deleteLater() waits until the call has unwound. The table entry goes at once, which leaves the
// row free for a new request.
void ModPanel::endRequest(VexoProvider *provider)
{
    m_providers.remove(provider->property(RowIdProperty).toInt());
    disconnect(provider, nullptr, this, nullptr);
    provider->deleteLater();
}

void ModPanel::stopRequests()
{
    for (VexoProvider *provider : qAsConst(m_providers)) {
        // Disconnected before Stop(): a handler called from there would remove its entry from the
        // table while this loop walks it.
        disconnect(provider, nullptr, this, nullptr);
        provider->Stop(true);
        provider->deleteLater();
    }
    m_providers.clear();
}

// The status also takes the place of the server's size in the details; the other three details
// keep what an earlier check wrote.
void ModPanel::showFailure(QTreeWidgetItem *row, const QString &status)
{
    setStatus(row, status, Qt::red);
    row->setData(SizeColumn, ServerSizeRole, coloured(status, "red"));
}

// The first of two steps: the connection stands, now the file is asked for. The answer arrives in
// handleFinished() or handleError().
void ModPanel::handleConnected()
{
    QTreeWidgetItem *row = nullptr;
    if (VexoProvider *provider = requestOf(&row))
        provider->GetFileInfo(hashcodeOf(row)->path());
}

void ModPanel::handleError(AbstractProvider::Error error)
{
    QTreeWidgetItem *row = nullptr;
    VexoProvider *provider = requestOf(&row);
    if (!provider)
        return;
    if (error == AbstractProvider::ConnectionError)
        showFailure(row, tr("Connection error!"));
    else if (error == AbstractProvider::FileNotFound)
        showFailure(row, tr("File doesn't exist!"));
    else
        showFailure(row, tr("Unknown error!"));
    endRequest(provider);
}

void ModPanel::handleFinished()
{
    QTreeWidgetItem *row = nullptr;
    VexoProvider *provider = requestOf(&row);
    if (!provider)
        return;
    // Needs three entries: the bytes on the server, the time of the last download and the time the
    // upload ended, in this order.
    const QList<qint64> info = provider->fileInfo();
    const qint64 keySize = hashcodeOf(row)->size();
    // For a key of 1000 bytes, 999 on the server is incomplete, 1000 or more is complete. Both
    // times are shown only for a complete file; otherwise dashes stand in their place.
    const bool complete = quint64(info.at(0)) >= quint64(keySize);
    const char *colour = complete ? "green" : "red";
    const QString missing = QStringLiteral("<i> ---- </i>");
    row->setData(SizeColumn, ServerSizeRole, coloured(sizeText(info.at(0)), colour));
    row->setData(SizeColumn, KeySizeRole, coloured(sizeText(keySize), colour));
    row->setData(SizeColumn,
                 LastDownloadRole,
                 coloured(complete ? timeText(info.at(1)) : missing, colour));
    row->setData(SizeColumn,
                 UploadEndedRole,
                 coloured(complete ? timeText(info.at(2)) : missing, colour));
    // Unchecked when whole, so that a Delete that follows takes only the broken files.
    row->setCheckState(CheckColumn, complete ? Qt::Unchecked : Qt::Checked);
    if (complete)
        setStatus(row, tr("OK"), Qt::darkGreen);
    else
        setStatus(row, tr("INCOMPLETE"), Qt::red);
    endRequest(provider);
}

void ModPanel::handleDeleteConnected()
{
    QTreeWidgetItem *row = nullptr;
    VexoProvider *provider = requestOf(&row);
    if (!provider)
        return;
    const Hashcode *hashcode = hashcodeOf(row);
    // No file key is given: the moderator's own key stands for it.
    provider->DeleteFile(
            hashcode->path(), hashcode->fileName(), QString(), 3, sessionRecord.moderatorDeleteKey);
}

void ModPanel::handleDeleteError(AbstractProvider::Error error)
{
    QTreeWidgetItem *row = nullptr;
    VexoProvider *provider = requestOf(&row);
    if (!provider)
        return;
    showFailure(row,
                error == AbstractProvider::ConnectionError ? tr("Connection error!")
                                                           : tr("Cannot delete this file!"));
    endRequest(provider);
}

void ModPanel::handleDeleteFinished()
{
    QTreeWidgetItem *row = nullptr;
    VexoProvider *provider = requestOf(&row);
    if (!provider)
        return;
    // What an earlier check found no longer holds once the file is gone. The row itself stays,
    // unchecked, so the next delete does not take it again.
    for (int role : {ServerSizeRole, KeySizeRole, LastDownloadRole, UploadEndedRole})
        row->setData(SizeColumn, role, QVariant());
    row->setCheckState(CheckColumn, Qt::Unchecked);
    setStatus(row, tr("File has been removed from server."), Qt::darkYellow);
    endRequest(provider);
}

void ModPanel::updateHeaderCheckState(QTreeWidgetItem *item, int column)
{
    const QList<QTreeWidgetItem *> selected = m_ui.hcList->selectedItems();
    // Queued, because a handler writes several values in a row and each reports a change; the
    // label is filled after the handler has returned, not from a half-written row. The slot is
    // named in a string, so renaming it must be followed here.
    if (!selected.isEmpty() && selected.first() == item)
        QMetaObject::invokeMethod(this, "showSelectedFileInfo", Qt::QueuedConnection);
    if (column != CheckColumn)
        return;
    const QList<QTreeWidgetItem *> rows = m_ui.hcList->topLevelItems(true);
    const auto checked = std::count_if(rows.begin(), rows.end(), isChecked);
    // 0 is none, 1 all and 2 some: two of three rows checked give 2, an empty list gives 0.
    m_ui.hcList->headerView()->setCheckState(checked == 0 ? 0 : checked == rows.size() ? 1 : 2);
}

void ModPanel::setAllHashcodesChecked(int state)
{
    // Any positive state checks all rows, so the mixed state 2 counts as checked too.
    for (QTreeWidgetItem *row : m_ui.hcList->topLevelItems(true))
        row->setCheckState(CheckColumn, state > 0 ? Qt::Checked : Qt::Unchecked);
}

// The key's own editor; what it saves stays in the row's key, the row's texts as they were.
void ModPanel::on_save_clicked()
{
    const QList<QTreeWidgetItem *> selected = m_ui.hcList->selectedItems();
    Hashcode *hashcode = selected.isEmpty() ? nullptr : hashcodeOf(selected.first());
    if (!hashcode)
        return;
    ShowHashcode dialog(this, hashcode, true);
    dialog.exec();
}

void ModPanel::on_close_clicked()
{
    close();
}

// Names, uploaders and paths come from keys that others pasted: shown as text, never as markup.
void ModPanel::showSelectedFileInfo()
{
    const QList<QTreeWidgetItem *> selected = m_ui.hcList->selectedItems();
    const QTreeWidgetItem *row = selected.isEmpty() ? nullptr : selected.first();
    const Hashcode *hashcode = hashcodeOf(row);
    if (!hashcode)
        return;
    const FileServerEntry *server = hashcode->server();
    // A key without a server shows its path alone.
    const QString address = server ? QString::fromUtf8(unwrapMessage(server->address)) : QString();
    // These four go in unescaped, since they carry the colour markup added by coloured().
    const auto info = [row](int role) { return row->data(SizeColumn, role).toString(); };
    showFileInfo(hashcode->fileName().toHtmlEscaped(),
                 info(KeySizeRole),
                 info(ServerSizeRole),
                 info(UploadEndedRole),
                 info(LastDownloadRole),
                 hashcode->uploader().toHtmlEscaped(),
                 (address + hashcode->path()).toHtmlEscaped());
}

// The texts land in rich text as they are, so a caller must escape whatever comes from a key.
void ModPanel::showFileInfo(const QString &fileName,
                            const QString &keySize,
                            const QString &serverSize,
                            const QString &uploadEnded,
                            const QString &lastDownload,
                            const QString &uploader,
                            const QString &serverPath)
{
    // One arg() for all, so that a '%' in a name is never taken for a placeholder.
    m_ui.label->setText(tr("File name: <b>%1</b><br />File size in hashcode:\t%2<br />File size "
                           "on server:\t%3<br />Upload finished on:\t%4<br />Last "
                           "download:\t%5<br />Uploaded from account: <b>%6</b><br />Path to "
                           "file on server: <b>%7</b>")
                                .arg(fileName,
                                     keySize,
                                     serverSize,
                                     uploadEnded,
                                     lastDownload,
                                     uploader,
                                     serverPath));
}
