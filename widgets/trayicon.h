#pragma once

#include <QSystemTrayIcon>

// The program's notification-area icon. The two flags let the main window open the pop-up of
// active transfers while the pointer rests on the icon and close it when the pointer leaves.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit TrayIcon(QWidget *window);

    // Hides QSystemTrayIcon::setIcon so that the program's picture comes in every tray size.
    void setIcon(const QIcon &icon);

    bool hoverPending() const { return m_hoverPending; }
    void setHoverPending(bool pending) { m_hoverPending = pending; }
    bool shownOnHover() const { return m_shownOnHover; }
    void setShownOnHover(bool shown) { m_shownOnHover = shown; }

private:
    static QIcon withTraySizes(const QIcon &icon);

    bool m_hoverPending = false;
    bool m_shownOnHover = false;
};
