#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class PerformanceChart;
class StatusBarController;
class TrayController;
class QWidget;

// What the two-second tick shows while transfers run: each active task's speed and remaining
// columns, the speed charts, the status bar, the speeds in the window title; and the bandwidth
// limits it hands to the rate controller.
class SpeedUpdates : public QObject
{
    Q_OBJECT

public:
    // windowName is the title without speeds.
    SpeedUpdates(QWidget *window,
                 StatusBarController &statusBar,
                 TrayController &tray,
                 PerformanceChart &downloadChart,
                 PerformanceChart &uploadChart,
                 const QString &windowName);

    QTimer *timer() { return &m_timer; }
    void start();
    void tick();
    // What the last tick wrote, written again, as in another language.
    void showLastTick();

public slots:
    void applyLimits();

private:
    static void applyLimit(bool upload, int limit);
    void updateTitle(float downloadSpeed, float uploadSpeed);
    static void keepAwake(bool moving);

    QWidget *m_window;
    StatusBarController &m_statusBar;
    TrayController &m_tray;
    PerformanceChart &m_downloadChart;
    PerformanceChart &m_uploadChart;
    QString m_windowName;
    // What the last tick showed, per direction.
    struct Tick
    {
        float speeds[2] = {0, 0};
        qint64 remaining[2] = {0, 0};
    };
    Tick m_lastTick;
    QTimer m_timer;
};
