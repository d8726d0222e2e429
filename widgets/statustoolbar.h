#pragma once

#include <QList>
#include <QToolBar>

class QAction;

// The status bar's tool bar: a plain framed panel unless the status bar is set to be transparent.
// While it is too narrow for all its items, groups of them leave it, the first given first, so
// that what stays never goes behind the extension button.
class StatusToolBar : public QToolBar
{
public:
    explicit StatusToolBar(QWidget *parent);

    void setYieldingGroups(const QList<QList<QAction *>> &groups);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitGroups();
    int neededWidth(int keptGroups) const;
    int itemWidth(QAction *action) const;

    QList<QList<QAction *>> m_groups;
};
