#pragma once

#include <memory>

#include <QObject>
#include <QPoint>
#include <QString>

#include "ui_kavro.h"

class MyHoverMenu;
class MyListWidget;
class QAction;
class QKeyEvent;
class QTreeWidgetItem;
class Task;

// What the tool bars, the context menus and the keys do to the rows of the four task lists,
// and the context menus themselves.
class ListActions : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; it is read at each action.
    ListActions(QWidget *window, const Ui::KavroClass &form);

    // The list of the visible page; without an active list none when activeOnly.
    MyListWidget *currentList(bool activeOnly) const;
    // False, after the "Limit" box, when a direction runs as many transfers as it may.
    bool checkTransferLimit(bool download);

    // The double-clicked row's file; on the active list only once it is done.
    void openActiveFile(QTreeWidgetItem *item);
    void openFinishedFile(QTreeWidgetItem *item);
    void resume();
    void pause();
    void moveToQueue();
    void remove(bool fromDisk);
    void removeAllFinished();
    void showHashcodes();
    void changeFolder();
    void openDownloadFolder();
    void openUploadsFolder();
    void openModeratorPanel();
    void moderate();
    void keyPressed(QObject *object, QKeyEvent *event);

    // The lists' context menus for a request at pos (viewport coordinates), with the selection
    // changed as the request changes it. Copies of the form's actions go with the menu.
    std::unique_ptr<MyHoverMenu> downloadListMenu(const QPoint &pos);
    std::unique_ptr<MyHoverMenu> uploadListMenu(const QPoint &pos);
    std::unique_ptr<MyHoverMenu> downloadedListMenu(const QPoint &pos);
    std::unique_ptr<MyHoverMenu> uploadedListMenu(const QPoint &pos);
    void showMenu(MyListWidget *list, const QPoint &pos);

private:
    static QString limitText(bool download);
    static void openTaskFile(const Task *task);
    static bool askDeletion(const QString &text);
    static bool selectForMenu(MyListWidget *list, const QPoint &pos);
    static void addClone(MyHoverMenu *menu, QAction *action, const QString &text = QString());
    void addModerate(MyHoverMenu *menu);
    void retitleHashcodeAction(MyHoverMenu *menu);

    QWidget *m_window;
    const Ui::KavroClass &m_form;
};
