#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Keeps a top-level window inside the available area of the screen it opens on. A window
// manager tells the frame only once the window is mapped, so the window is fitted at each show
// and once more when its frame becomes known.
class ScreenFit : public QObject
{
public:
    // Fits window at each of its shows from now on; the watcher lives as the window's child.
    static void keep(QWidget *window);
    // Shrinks window's frame to the available area of its screen and moves it inside.
    static void fit(QWidget *window);
    // The frame shrunk to available and moved into it; a frame that fits stays where it is.
    static QRect fitted(const QRect &frame, const QRect &available);
    // The available area of the screen that holds most of window's frame.
    static QRect availableArea(const QWidget *window);
    // How wide window's frame must be for the title bar to show its title whole, with the
    // icon and buttons beside it; never wider than the screen.
    static int titleWidth(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScreenFit(QWidget *window);

    QWidget *m_window;
    bool m_frameAwaited = false;
};
