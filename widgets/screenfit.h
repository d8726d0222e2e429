#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QEvent;
class QWidget;
class QWindow;

// Keeps a top-level window's frame, title bar included, inside the available area of its screen.
// A window manager tells a window's frame only once it has framed it, so the window is placed
// before it is mapped by the frame the program's other windows got, put back there once it is
// framed, and fitted again when it grows while shown.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    // Places window at each of its shows from now on; the watcher lives as the window's child.
    static void keep(QWidget *window);
    // Moves and shrinks window so that its expected frame lies inside the available area.
    static void place(QWidget *window);
    // Puts the mapped window at place, or as near as its frame lies inside the available area.
    static void placeInside(QWidget *window, const QRect &place);
    // Puts the window back at the place it had before it was hidden: exactly there when the user
    // left it there through the window manager and its screen is as it was, else inside the
    // available area.
    static void putBack(QWidget *window, const QRect &place);
    // The largest size of window whose frame fits the available area.
    static QSize room(const QWidget *window);
    // How wide window's frame must be for the title bar to show its title whole, with the
    // icon and buttons beside it; never wider than the screen.
    static int titleWidth(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScreenFit(QWidget *window);

    void windowEvent(const QEvent *event);
    void watchWindow();
    void placeBeforeMapping();
    void stateChanged(Qt::WindowStates before);
    void frameKnown();
    void noteMoveOrResize(const QEvent *event);
    void putKeepingUserPlace(const QRect &place);

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    bool m_frameAwaited = false;
    QRect m_placedAt;
    QSize m_maximisedSize;
    // From a restore out of maximised until the window system gives the normal size back.
    bool m_normalAwaited = false;
    // Where the program last put the window, and the available area the user then moved or
    // resized it in through the window manager, null while the program's place stands.
    QRect m_askedFor;
    QRect m_userArea;
    // Put back where the user had it, the window is not fitted when it is mapped again.
    bool m_keepPlace = false;
};
