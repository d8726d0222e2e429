#pragma once

#include <QObject>

class QMenu;
class QToolBar;
class QToolButton;

// Lets a tool bar's extension button "››" open a menu of the actions that did not fit. Qt itself
// would expand a bar of a main window's tool-bar area in place, and keeps the button disabled
// when the hidden items are widgets, as the small icon buttons are.
class ToolBarExtensionMenu : public QObject
{
public:
    explicit ToolBarExtensionMenu(QToolBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popUp();

    QToolBar *m_bar;
    QToolButton *m_button;
    QMenu *m_menu;
};
