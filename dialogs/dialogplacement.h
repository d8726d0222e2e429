#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;
class QWindow;

// Keeps a dialog's frame, title bar included, inside the available area of its screen. A window
// manager tells a window's frame only once it has framed it, so the dialog is placed before it
// is mapped by the frame the program's other windows got, and placed again when it is first
// exposed if its own frame turns out to be another.
class DialogPlacement : public QObject
{
public:
    // Places dialog at each of its shows from now on; the watcher lives as the dialog's child.
    static void keep(QWidget *dialog);
    // Moves and shrinks the dialog so that its frame lies inside the available area.
    static void place(QWidget *dialog);
    // The dialog's frame margins once known, else those of its parent's or another shown window.
    static QMargins expectedFrame(const QWidget *dialog);
    // The largest size of the dialog whose frame fits the available area.
    static QSize room(const QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogPlacement(QWidget *dialog);

    // Moves the dialog, asked to be at geometry, so that framed by margins it fits.
    static void placeAt(QWidget *dialog, const QRect &geometry, const QMargins &margins);
    void watchWindow();
    void frameKnown();

    QWidget *m_dialog;
    QPointer<QWindow> m_handle;
    bool m_frameAwaited = false;
    QRect m_placedAt;
    QMargins m_placedWith;
};
