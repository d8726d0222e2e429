#pragma once

#include <QTabBar>

class QPainterPath;
class QStyleOptionTab;

// One of the two tab bars over the list pages: the active lists' or the finished lists'. Which
// tabs exist follows the account's rights, so the bar translates between tab indices and pages.
class MyTabBar : public QTabBar
{
    Q_OBJECT

public:
    MyTabBar(QWidget *parent, bool activePages);

    void setCurrentPage(int page);
    int currentPage() const;

public slots:
    void handleTabChanged(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void selectTab(int index);
    void paintTab(QPainter *painter, const QStyleOptionTab &option) const;

    bool m_noCurrentTab = false;
    bool m_activePages;
};
