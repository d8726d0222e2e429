#pragma once

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>

// A menu whose actions with a "hover" property light up while the pointer rests on them.
class MyHoverMenu : public QMenu
{
    Q_OBJECT

public:
    explicit MyHoverMenu(QWidget *parent);

    void addHoverAction(QAction *action);
    MyHoverMenu *addHoverMenu(const QIcon &icon, const QString &title, const QString &hoverName);
    // A copy for another menu; triggering it triggers the source action.
    static QAction *cloneAction(QAction *action);

protected:
    void leaveEvent(QEvent *event) override;

private slots:
    void handleActionHovered(QAction *action);

private:
    // Guarded: the menu's owner may delete actions between two hovers.
    QPointer<QAction> m_lastHovered;
};
