#include "app/listcolumns.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include "core/abstractprovider.h"
#include "core/task.h"
#include "core/tools.h"
#include "core/transfermanager.h"

namespace {

// The widest a size is written ("1,024.00 MB"), the longest countdowns (a retry's, the wait after
// a lost connection) and an estimate.
constexpr qint64 WidestSize = (qint64(1) << 30) - 1;
constexpr qint64 LongestCountdown = 599;
constexpr qint64 ReconnectCountdown = 59;
constexpr qint64 LongestEstimate = 86399;

QString sizeText()
{
    return Tools::formatSize(WidestSize);
}

QString speedText()
{
    return sizeText() + Task::tr("/s");
}

QString dateText()
{
    const QDateTime late(QDate(2026, 12, 28), QTime(23, 58, 58));
    return late.toString(Task::tr("yyyy-MM-dd hh:mm:ss"));
}

QString countdownText(const QString &text, qint64 seconds = LongestCountdown)
{
    return QString(text).replace(QLatin1String("%1"), Tools::formatDuration(seconds));
}

QStringList errorTexts()
{
    QStringList texts;
    for (int code = AbstractProvider::ConnectionError; code <= AbstractProvider::UnknownError;
         ++code) {
        const auto error = AbstractProvider::Error(code);
        const QString text = TransferManager::errorText(error, QString());
        texts << (TransferManager::isPermanent(error)
                          ? text
                          : countdownText(text + QLatin1Char(' ')
                                          + TransferManager::tr("Reconnect in %1")));
    }
    return texts;
}

QStringList activeStatusTexts()
{
    QStringList texts;
    for (int status : {Task::Connecting,
                       Task::Uploading,
                       Task::Downloading,
                       Task::Queueing,
                       Task::Deleting,
                       Task::Queued,
                       Task::Paused})
        texts << Task::defaultStatusText(status);
    texts << Task::tr("Pausing...") << Task::tr("Changing destination folder...")
          << countdownText(Task::tr("Connection lost... Reconnect in %1"), ReconnectCountdown)
          << countdownText(TransferManager::tr("Awaiting %1..."));
    return texts + errorTexts();
}

} // namespace

void ListColumns::setDefaultWidths(QTreeWidget *list, ListKind kind)
{
    new ListColumns(list, kind);
}

void ListColumns::retranslate(QTreeWidget *list)
{
    const auto all
            = list->header()->findChildren<ListColumns *>(QString(), Qt::FindDirectChildrenOnly);
    for (ListColumns *columns : all)
        columns->refit();
}

// The widths were chosen for the list's columns in this order.
QVector<ListColumns::Column> ListColumns::columnsOf(ListKind kind)
{
    const QString estimate = sizeText() + QStringLiteral(" (")
            + Tools::formatDuration(LongestEstimate) + QLatin1Char(')');
    if (kind == ActiveList)
        return {{240, {}, false, true},
                {70, {sizeText()}},
                {70, {sizeText()}},
                {70, {speedText()}},
                {200, {}, false, true},
                {110, activeStatusTexts(), true},
                {130, {estimate}}};
    return {{400, {}, false, true},
            {70, {sizeText()}},
            {80, {Tools::formatDuration(LongestEstimate)}},
            {80, {speedText()}},
            {115, {dateText()}},
            {400, {}, false, true}};
}

ListColumns::ListColumns(QTreeWidget *list, ListKind kind)
    : QObject(list->header())
    , m_list(list)
    , m_kind(kind)
{
    const QVector<Column> columns = columnsOf(kind);
    for (int index = 0; index < columns.size(); ++index) {
        const Column &column = columns.at(index);
        m_natural << naturalWidth(column, index);
        m_floor << (column.elastic ? leastWidth(column, index) : m_natural.last());
        list->header()->resizeSection(index, m_natural.last());
    }
    m_applied = m_natural;
    list->viewport()->installEventFilter(this);
}

int ListColumns::leastWidth(const Column &column, int index) const
{
    return qMax(m_list->header()->sectionSizeHint(index), cellWidth(column));
}

// A column of known values takes what they need; a free text one grows with the font.
int ListColumns::naturalWidth(const Column &column, int index) const
{
    const int width = column.typical.isEmpty() ? Tools::fontScaled(column.width, m_list->font())
                                               : column.width;
    return qMax(width, leastWidth(column, index));
}

// A free text column keeps its width, which only gives way down to what its new heading needs.
// A value column still at the width given before follows its texts, and the columns go on
// fitting the list while nothing was sized.
void ListColumns::refit()
{
    QHeaderView *header = m_list->header();
    const QVector<Column> columns = columnsOf(m_kind);
    for (int index = 0; index < columns.size(); ++index) {
        const Column &column = columns.at(index);
        if (column.elastic) {
            m_floor[index] = qMin(leastWidth(column, index), m_natural.at(index));
            continue;
        }
        const int width = naturalWidth(column, index);
        if (header->sectionSize(index) == m_natural.at(index)) {
            header->resizeSection(index, width);
            m_applied[index] = width;
        }
        m_natural[index] = width;
        m_floor[index] = width;
    }
    fit();
}

// The text of an item view cell sits between two margins, after the icon and its own.
int ListColumns::cellWidth(const Column &column) const
{
    const QFontMetrics metrics(m_list->font());
    const int margin
            = m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
    int widest = 0;
    for (const QString &text : column.typical)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    if (widest == 0)
        return 0;
    if (!column.withIcon)
        return widest + 2 * margin;
    const int small = m_list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list);
    const int icon = m_list->iconSize().isValid() ? m_list->iconSize().width() : small;
    return widest + 4 * margin + icon;
}

bool ListColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

// The last section fills the rest of the row by itself; a stretched one is left to it.
bool ListColumns::untouched() const
{
    const QHeaderView *header = m_list->header();
    const int last = header->logicalIndex(header->count() - 1);
    for (int index = 0; index < m_applied.size(); ++index) {
        if (!(index == last && header->stretchLastSection())
            && header->sectionSize(index) != m_applied.at(index))
            return false;
    }
    return true;
}

void ListColumns::fit()
{
    if (!untouched()) {
        m_list->viewport()->removeEventFilter(this);
        return;
    }
    int excess = -m_list->viewport()->width();
    int slack = 0;
    for (int index = 0; index < m_natural.size(); ++index) {
        excess += m_natural.at(index);
        slack += m_natural.at(index) - m_floor.at(index);
    }
    // Shared by each column's slack, counted cumulatively so that the shares add up to it.
    const int given = qBound(0, excess, slack);
    int slackBefore = 0;
    for (int index = 0; index < m_natural.size(); ++index) {
        const int share = slack > 0 ? given * qint64(slackBefore) / slack : 0;
        slackBefore += m_natural.at(index) - m_floor.at(index);
        const int shareAfter = slack > 0 ? given * qint64(slackBefore) / slack : 0;
        m_applied[index] = m_natural.at(index) - (shareAfter - share);
        m_list->header()->resizeSection(index, m_applied.at(index));
    }
}
