/*
 * Fits the bar's items to its width by measuring the labels and then choosing how many groups to
 * fold and how many to drop. Layout requests, resizes and a new set of groups all run fitGroups(),
 * which refills m_labelWidths first, since the widths it then compares come from there. The
 * groups' labels are watched through an event filter, which asks for a layout when a folded one
 * paints a text other than the one measured. The bar also paints its own background and frame.
 */
#include "widgets/statustoolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "core/settingskeys.h"
#include "core/tools.h"

StatusToolBar::StatusToolBar(QWidget *parent)
    : QToolBar(parent)
{
}

void StatusToolBar::setYieldingGroups(const QList<QList<QAction *>> &groups)
{
    m_groups = groups;
    // Only labels already in the bar are found here, so the actions must be added to it before
    // this call.
    for (const QList<QAction *> &group : groups) {
        for (QAction *action : group) {
            if (QWidget *label = qobject_cast<QLabel *>(widgetForAction(action)))
                label->installEventFilter(this);
        }
    }
    fitGroups();
}

// A label's new text asks for a new layout; fitting first keeps the extension button away.
bool StatusToolBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        fitGroups();
    return QToolBar::event(event);
}

bool StatusToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        const auto *label = static_cast<QLabel *>(watched);
        const auto widths = m_labelWidths.constFind(label);
        // The fit that follows stores the new text, so the next paint asks for nothing. The
        // request is posted because a layout run here could resize the label in the middle of its
        // painting.
        if (label->wordWrap() && widths != m_labelWidths.constEnd()
            && widths->text != label->text())
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return false;
}

void StatusToolBar::paintEvent(QPaintEvent *event)
{
    if (Tools::instance()->settings()->value(Key::AppearanceTransparentStatusBar, false).toBool())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    painter.setPen(QPen(QColor(130, 135, 144), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StatusToolBar::fitGroups()
{
    m_labelWidths.clear();
    for (QAction *action : actions()) {
        if (const auto *label = qobject_cast<QLabel *>(widgetForAction(action)))
            m_labelWidths.insert(label, measure(label));
    }
    const int count = m_groups.size();
    // Dropping starts only once all groups are folded: with three groups, if folding two is
    // enough, folded is 2 and dropped stays 0.
    int folded = 0;
    while (folded < count && neededWidth(count, folded) > width())
        ++folded;
    int dropped = 0;
    while (dropped < count && neededWidth(count - dropped, folded) > width())
        ++dropped;
    for (int index = 0; index < count; ++index) {
        for (QAction *action : m_groups.at(index)) {
            if (auto *label = qobject_cast<QLabel *>(widgetForAction(action)))
                setFolded(label, index < folded);
            // A group's visibility is the bar's to decide: an action hidden elsewhere is shown
            // again at the next fit while its group is kept.
            if (action->isVisible() != (index >= dropped))
                action->setVisible(index >= dropped);
        }
    }
}

// What the tool bar's layout needs for every item outside the dropped groups (the first ones),
// with the labels of the first foldedGroups folded.
int StatusToolBar::neededWidth(int keptGroups, int foldedGroups) const
{
    // The list holds hidden actions too, so a dropped group is counted again and comes back once
    // there is room.
    QList<QAction *> left = actions();
    for (int index = 0; index < m_groups.size() - keptGroups; ++index) {
        for (QAction *action : m_groups.at(index))
            left.removeAll(action);
    }
    QList<QAction *> folded;
    for (int index = 0; index < foldedGroups; ++index)
        folded += m_groups.at(index);
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this)
            + style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    const int handle
            = isMovable() ? style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this) : 0;
    int needed = 2 * margin + handle + spacing * qMax(0, left.size() - 1);
    for (QAction *action : left)
        needed += itemWidth(action, folded.contains(action));
    return needed;
}

int StatusToolBar::itemWidth(QAction *action, bool folded) const
{
    const QWidget *widget = widgetForAction(action);
    if (!widget)
        return 0;
    // A widget that is no label gives a null key, which the hash never holds.
    const auto labelWidths = m_labelWidths.constFind(qobject_cast<const QLabel *>(widget));
    if (labelWidths != m_labelWidths.constEnd())
        return folded ? labelWidths->folded : labelWidths->natural;
    return qBound(
            widget->minimumWidth(), qMax(0, widget->sizeHint().width()), widget->maximumWidth());
}

// The folded width is the narrowest at which the text takes no more than two lines, each word
// whole.
StatusToolBar::LabelWidths StatusToolBar::measure(const QLabel *label)
{
    m_measure.setFont(label->font());
    m_measure.setTextFormat(label->textFormat());
    m_measure.setWordWrap(false);
    m_measure.setText(label->text());
    LabelWidths widths;
    widths.text = label->text();
    widths.natural = m_measure.sizeHint().width();
    widths.folded = widths.natural;
    if (label->text().isEmpty())
        return widths;
    // Taken before wrapping is turned on, while the hint is still that of the unwrapped text.
    const int lineHeight = m_measure.sizeHint().height();
    m_measure.setWordWrap(true);
    // A narrower label would cut its widest word.
    int narrow = qMin(m_measure.minimumSizeHint().width(), widths.natural);
    int wide = widths.natural;
    // Halves the range, moving wide only to widths that passed. At a line height of 16 the limit
    // is 40, so two lines of 32 pass and three of 48 don't.
    while (narrow < wide) {
        const int middle = (narrow + wide) / 2;
        if (m_measure.heightForWidth(middle) < lineHeight * 5 / 2)
            wide = middle;
        else
            narrow = middle + 1;
    }
    widths.folded = wide;
    widths.foldedHeight = m_measure.heightForWidth(wide);
    return widths;
}

// Only a change touches the label: a new size asks for a layout, which fits the groups again.
void StatusToolBar::setFolded(QLabel *label, bool folded)
{
    const LabelWidths widths = m_labelWidths.value(label);
    // A text that folding makes no narrower, such as a single word, stays on one line. Word wrap
    // doubles as the mark of a folded label, so only such a label has its fixed size lifted.
    if (!folded || widths.folded >= widths.natural) {
        if (label->wordWrap()) {
            label->setWordWrap(false);
            label->setMinimumSize(0, 0);
            label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        return;
    }
    const QSize size(widths.folded, widths.foldedHeight);
    if (!label->wordWrap() || label->minimumSize() != size || label->maximumSize() != size) {
        label->setWordWrap(true);
        label->setFixedSize(size);
    }
}
