/*
 * Lists the files found by the controller's feeds as rows with check boxes and lets the user
 * choose which to download. A row holds a pointer to the controller's own Hashcode, so a tick is
 * written straight into that object and no list of choices is handed back. The constructor builds
 * the form, fills the list and only then connects the signals; from there on itemChanged leads to
 * updateSelection, which stores the tick and refreshes the total and the header's box. Copying and
 * showing hashcodes go by the highlighted rows instead, whatever their ticks.
 */
#include "dialogs/feedsdialog.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/feed.h"
#include "core/hashcode.h"
#include "core/rsscontroller.h"
#include "core/tools.h"
#include "dialogs/showhashcode.h"
#include "widgets/keyeventfilter.h"
#include "widgets/myheaderview.h"
#include "widgets/myhovermenu.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/programclipboard.h"

namespace {

// The role under which the check column stores a row's Hashcode pointer; addRow writes it and
// hashcodeOf reads it.
constexpr int FoundFileRole = Qt::UserRole;
constexpr int RowHeight = 21;
constexpr int MaxRowsShown = 20;

const char *const FeedsGroupStyle = "QGroupBox { border: 0; padding-left: 20px; padding-top: 20px; "
                                    "font-size: 15px; } QGroupBox::title { color: #018383; }";
const char *const ButtonStyle = "padding: 7px 10px;";

// A partly checked row would not count as unchecked.
bool isUnchecked(const QTreeWidgetItem *row)
{
    return row->checkState(FeedsDialog::CheckColumn) == Qt::Unchecked;
}

} // namespace

FeedsDialog::FeedsDialog(RssController *controller)
    : QDialog(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_controller(controller)
    , m_list(new MyListWidget(&m_groupBox))
    , m_keyFilter(new KeyEventFilter(this))
{
    // Closing this window must not end the program, even if it is the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("Feeds"));
    setWindowIcon(QIcon(QStringLiteral(":/Kavro/settings_feed")));
    resize(650, 500);
    buildForm();
    setUpList();
    fillList();
    connect(m_list, &QTreeWidget::itemChanged, this, &FeedsDialog::updateSelection);
    connect(m_list->headerView(),
            &MyHeaderView::checkBoxStateChanged,
            this,
            &FeedsDialog::setAllChecked);
    connect(m_keyFilter, &KeyEventFilter::CopyCommand, this, &FeedsDialog::copySelected);
    connect(m_list, &QWidget::customContextMenuRequested, this, &FeedsDialog::showListMenu);
    connect(&m_download, &QPushButton::clicked, m_controller, &RssController::Download);
    // Queued, so that the dialog closes from the event loop and not within the handling of the
    // click that calls Download.
    connect(&m_download, &QPushButton::clicked, this, &QDialog::accept, Qt::QueuedConnection);
    connect(&m_close, &QPushButton::clicked, this, &QDialog::reject);
}

Hashcode *FeedsDialog::hashcodeOf(const QTreeWidgetItem *row)
{
    // A row without a stored pointer also gives null, so callers test the result before using it.
    return row ? row->data(CheckColumn, FoundFileRole).value<Hashcode *>() : nullptr;
}

void FeedsDialog::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_widg.setObjectName(QStringLiteral("widg"));
    // The #widg selector keeps the background to this one widget; without it the child widgets
    // would take the rule over as well.
    m_widg.setStyleSheet(QStringLiteral("#widg { background: palette(base); }"));
    auto *upper = new QVBoxLayout(&m_widg);
    m_groupBox.setTitle(tr("Feeds"));
    m_groupBox.setStyleSheet(QLatin1String(FeedsGroupStyle));
    upper->addWidget(&m_groupBox);
    auto *group = new QVBoxLayout(&m_groupBox);
    group->setSpacing(10);
    group->addWidget(&m_status);
    group->addWidget(m_list);
    layout->addWidget(&m_widg);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 15, 15, 15);
    buttons->setSpacing(10);
    buttons->addWidget(&m_selection);
    buttons->addStretch();
    m_download.setText(tr("Download selected"));
    m_close.setText(tr("Close"));
    for (QPushButton *button : {&m_download, &m_close}) {
        button->setStyleSheet(QLatin1String(ButtonStyle));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

void FeedsDialog::setUpList()
{
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QString(), tr("Name"), tr("Size"), tr("Destination folder")});
    MyHeaderView *header = m_list->headerView();
    header->setSectionResizeMode(CheckColumn, QHeaderView::Fixed);
    header->resizeSection(CheckColumn, 20);
    header->setCheckable(true);
    header->setCheckBoxOffset(QPoint(3, 0));
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_list->setDragDropEnabled(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list's key events pass through the filter first; its CopyCommand is what leads to
    // copySelected.
    m_list->installEventFilter(m_keyFilter);
}

void FeedsDialog::fillList()
{
    int rows = 0;
    {
        // Setting texts and ticks would emit itemChanged again and again; with the signals
        // blocked, one updateSelection at the end does the counting.
        const QSignalBlocker blocker(m_list);
        // With sorting on, a row could move while its columns are still being set.
        m_list->setSortingEnabled(false);
        for (int index = 0; index < m_controller->feedCount(); ++index) {
            // Taken by reference because the rows keep the addresses of the files inside it.
            // foundFiles must not be changed while the rows exist, or those pointers may dangle.
            Feed &feed = m_controller->feedAt(index);
            for (Hashcode &file : feed.foundFiles) {
                addRow(&file, feed);
                ++rows;
            }
        }
        // Column 0 reads " " on selected rows and "" on the others: these come first, each
        // group in the order found (the sort is stable).
        m_list->sortItems(CheckColumn, Qt::DescendingOrder);
        // This sorts once more by the header's indicator, which sortItems has just set to the
        // check column, descending, so the order stays.
        m_list->setSortingEnabled(true);
        for (int column = NameColumn; column <= FolderColumn; ++column)
            m_list->resizeColumnToContents(column);
    }
    // One row height is added to the count, and the sum is capped: 3 rows give 4 * 21 = 84 pixels,
    // and from 19 rows on the minimum stays at 20 * 21 = 420.
    m_list->setMinimumHeight(std::min(MaxRowsShown, rows + 1) * RowHeight);
    updateSelection(nullptr, CheckColumn);
    showStatus();
}

void FeedsDialog::addRow(Hashcode *file, const Feed &feed)
{
    auto *row = new MyListWidgetItem(m_list);
    // The feed goes on owning the file; the row only points to it.
    row->setData(CheckColumn, FoundFileRole, QVariant::fromValue(file));
    // This text serves as the sort key only and is not changed by later ticks.
    row->setText(CheckColumn, file->selected() ? QStringLiteral(" ") : QString());
    row->setCheckState(CheckColumn, file->selected() ? Qt::Checked : Qt::Unchecked);
    row->setData(NameColumn, Qt::ForegroundRole, QVariant());
    row->setIcon(NameColumn, Tools::fileIcon(file->fileName(), true));
    row->setText(NameColumn, file->fileName());
    row->setItemType(SizeColumn, MyListWidgetItem::Size);
    row->setText(SizeColumn, Tools::formatSize(file->size()));
    row->setText(FolderColumn, feed.destination);
}

void FeedsDialog::showStatus()
{
    const QList<QTreeWidgetItem *> rows = m_list->topLevelItems(true);
    // An empty list counts as none too, since all_of is true for no rows. The message follows the
    // ticks found when the list was filled and is not renewed as they change.
    const bool none = std::all_of(rows.begin(), rows.end(), isUnchecked);
    m_status.setText(none ? tr("No new files available.") : tr("New files are available!"));
    m_status.setStyleSheet(none ? QStringLiteral("color: gray;") : QStringLiteral("color: green;"));
}

// A row of no key (row null) only recounts.
void FeedsDialog::updateSelection(QTreeWidgetItem *row, int column)
{
    // Ticks live in the check column, so a change elsewhere cannot alter the total.
    if (column != CheckColumn)
        return;
    // The file takes over the tick before the count, which itself reads the rows and not the
    // files.
    if (Hashcode *file = hashcodeOf(row))
        file->setSelected(!isUnchecked(row));
    int checked = 0;
    qint64 size = 0;
    const QList<QTreeWidgetItem *> rows = m_list->topLevelItems(true);
    for (const QTreeWidgetItem *each : rows) {
        const Hashcode *file = hashcodeOf(each);
        if (file && !isUnchecked(each)) {
            ++checked;
            size = Tools::addSizes(size, file->size());
        }
    }
    m_selection.setText(tr("Selected files: %1 (%2)").arg(checked).arg(Tools::formatSize(size)));
    // The header takes 0 for no ticks, 1 for all and 2 for some: 2 of 5 rows give 2. Zero is
    // tested first, so an empty list shows 0 although checked equals the row count.
    m_list->headerView()->setCheckState(checked == 0 ? 0 : checked == rows.size() ? 1 : 2);
}

void FeedsDialog::setAllChecked(int state)
{
    // Each row whose tick changes emits itemChanged, so updateSelection stores it in the file and
    // recounts. That resets the header's box on the way, but state is a copy and the loop keeps to
    // it.
    for (QTreeWidgetItem *row : m_list->topLevelItems(true))
        row->setCheckState(CheckColumn, state > 0 ? Qt::Checked : Qt::Unchecked);
}

QList<Hashcode *> FeedsDialog::selectedFiles() const
{
    QList<Hashcode *> files;
    // Selected here means highlighted in the list, not ticked.
    for (const QTreeWidgetItem *row : m_list->selectedItems()) {
        if (Hashcode *file = hashcodeOf(row))
            files.append(file);
    }
    return files;
}

void FeedsDialog::copySelected()
{
    QString text;
    for (const Hashcode *file : selectedFiles())
        text += wrapHashcodeText(file->toString()) + QStringLiteral("\r\n");
    ProgramClipboard::setText(text);
}

void FeedsDialog::showListMenu(const QPoint &pos)
{
    // The menu lives on the stack and owns the action, so both are gone once exec has returned and
    // this method ends.
    MyHoverMenu menu(m_list);
    auto *show = new QAction(QIcon(QStringLiteral(":/Kavro/showHC")), tr("Show hashcode"), &menu);
    show->setProperty("hover", QStringLiteral("showHC"));
    connect(show, &QAction::triggered, this, &FeedsDialog::showSelectedHashcodes);
    menu.addHoverAction(show);
    // Opens 4 pixels right of and 17 below the reported point: (10, 30) becomes (14, 47) before
    // the mapping to the screen.
    menu.exec(m_list->mapToGlobal(pos + QPoint(4, 17)));
}

void FeedsDialog::showSelectedHashcodes()
{
    for (Hashcode *file : selectedFiles()) {
        // One window opens per highlighted row, and show does not wait for it to close. It frees
        // itself on closing, or goes with this dialog, its parent, if that is destroyed first.
        auto *dialog = new ShowHashcode(this, file, false);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
}
