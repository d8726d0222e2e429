#pragma once

#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSizeF>

class MyListWidget;
class QTimer;
class Task;

// The small frameless pop-up of active transfers: one row per task of the two active lists,
// repainted twice a second. It closes itself after a set time or on a click, and can be dragged
// and zoomed. The owner connects closed() directly: it must forget the pop-up before close()
// returns, as the pop-up deletes itself.
class QuickInfo : public QGraphicsView
{
    Q_OBJECT

public:
    QuickInfo(QWidget *owner, MyListWidget *downloadList, MyListWidget *uploadList);

public slots:
    void updateTasks();

signals:
    void closed();

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Sums
    {
        float download = 0;
        float upload = 0;
    };

    static constexpr int RowHeight = 30;

    void applySize();
    void placeInCorner();
    void drawRow(QPainter *painter, const Task *task, int index, Sums &sums) const;
    void drawTotals(QPainter *painter, const QRectF &area, const Sums &sums) const;
    static QString speedText(float speed);
    static QPixmap statusIcon(const Task *task);
    QPixmap fileIcon(const QString &name) const;

    bool m_closeOnClick = true;
    bool m_draggable = false;
    bool m_pressed = false;
    bool m_moved = false;
    QPoint m_pressPos;
    QPoint m_pressWindowPos;
    double m_zoom = 1.0;
    QSizeF m_baseSize;
    QPointer<MyListWidget> m_downloadList;
    QPointer<MyListWidget> m_uploadList;
    QPointer<QTimer> m_repaintTimer;
    // Guarded: a task deleted while its rows stay must not be painted.
    QList<QPointer<Task>> m_tasks;
    // By file type: a type's icon is looked up once, not at every repaint.
    mutable QHash<QString, QPixmap> m_fileIcons;
    int m_rowWidth = 0;
    int m_speedWidth = 0;
};
