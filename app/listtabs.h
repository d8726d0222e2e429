#pragma once

#include <QObject>

#include "ui_kavro.h"
#include "widgets/mytabbar.h"

class QBoxLayout;
class TabsStretch;

// The two tab bars over the list pages, the active lists' and the finished lists', with the
// stretch between them, and the page of the list stack they show.
class ListTabs : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; it is read once the bars are set up.
    ListTabs(QWidget *window, const Ui::KavroClass &form);
    ~ListTabs() override;

    // The row between the bars where the small menu, the charts and the login form may sit.
    QBoxLayout *stretchLayout() const;
    // A stored page the account cannot see falls back to the first one it can.
    void setup(bool canDownload, bool canUpload);
    void retranslate();
    void repaint();

    MyTabBar *transfersTabBar() { return &m_transfersTabBar; }
    MyTabBar *finishedTabBar() { return &m_finishedTabBar; }

signals:
    // A tab was chosen: the list stack shows page and stores it.
    void pageShown(int page);

private:
    void addTabs(bool canDownload, bool canUpload);
    void showChosenPage(const MyTabBar &bar);

    const Ui::KavroClass &m_ui;
    MyTabBar m_transfersTabBar;
    MyTabBar m_finishedTabBar;
    TabsStretch *m_tabsStretch;
};
