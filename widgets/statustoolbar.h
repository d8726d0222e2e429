#pragma once

#include <QHash>
#include <QLabel>
#include <QList>
#include <QToolBar>

class QAction;

// The status bar's tool bar: a plain framed panel unless the status bar is set to be transparent.
// While it is too narrow for all its items, groups of them give way, the first given first, so
// that what stays never goes behind the extension button: their labels fold onto two lines,
// and when that is not enough, the groups leave the bar.
class StatusToolBar : public QToolBar
{
public:
    explicit StatusToolBar(QWidget *parent);

    void setYieldingGroups(const QList<QList<QAction *>> &groups);

protected:
    bool event(QEvent *event) override;
    // A folded label's size is fixed, so that a new text of it asks for no layout; it paints
    // that text, and the bar fits its groups to it then.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A label's width on one line, and its size folded, for the text measured.
    struct LabelWidths
    {
        QString text;
        int natural = 0;
        int folded = 0;
        int foldedHeight = 0;
    };

    void fitGroups();
    int neededWidth(int keptGroups, int foldedGroups) const;
    int itemWidth(QAction *action, bool folded) const;
    LabelWidths measure(const QLabel *label);
    void setFolded(QLabel *label, bool folded);

    QList<QList<QAction *>> m_groups;
    QHash<const QLabel *, LabelWidths> m_labelWidths;
    // Lays the texts out as the labels would, without touching them.
    QLabel m_measure;
};
