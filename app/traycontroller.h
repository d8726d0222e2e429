#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include "widgets/trayicon.h"

class MyListWidget;
class QAction;
class QuickInfo;

// The tray icon with its menu and balloons, the window's start, minimised state and way into the
// tray and back, and the transfer pop-up that the tray or the "Info" action opens over the two
// active lists.
class TrayController : public QObject
{
    Q_OBJECT

public:
    explicit TrayController(QWidget *window);

    // The menu's actions and the lists the pop-up follows; the form exists only after the
    // window has been built.
    void setup(const QList<QAction *> &menuActions, MyListWidget *downloads, MyListWidget *uploads);

    TrayIcon *icon() { return &m_icon; }
    QMenu *menu() { return &m_menu; }
    QuickInfo *quickInfo() const;
    bool quickInfoShown() const { return m_quickInfoShown; }

    // Whether a minimised window goes to the tray rather than to the taskbar.
    bool takesMinimisedWindow() const;
    bool windowMinimized() const { return m_windowMinimized; }
    // Records whether the window is minimised; true when it is to go to the tray.
    bool windowStateChanged();
    void showWindowAtStart();
    void restoreWindow();
    void showQuickInfo(bool show);
    void toggleQuickInfo();
    // Closes the pop-up before the window closes, if the user opened it.
    void closeQuickInfoForExit();
    // The hover area: the icon's place while the window sits in the tray and the pop-up is
    // wanted on hovering; empty otherwise.
    void updateHoverArea(bool windowMinimized);
    // The pop-up opens half a second after the pointer entered the icon and goes with it.
    void checkHover();

public slots:
    void showMessage(QString title, QString text);
    void placeWindowInTray();

protected:
    // The window's first activation after a restore ends the restore.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void showHoveredQuickInfo();
    void forgetQuickInfo();

private:
    void openQuickInfo();
    void closeQuickInfo();

    QWidget *m_window;
    TrayIcon m_icon;
    QMenu m_menu;
    MyListWidget *m_downloads = nullptr;
    MyListWidget *m_uploads = nullptr;
    QPointer<QuickInfo> m_quickInfo;
    bool m_quickInfoShown = false;
    QRect m_hoverArea;
    bool m_windowMinimized = false;
    // The window's normal geometry when it went to the tray.
    QRect m_placeBeforeTray;
    // From a restore until the window is active.
    bool m_restoring = false;
};
