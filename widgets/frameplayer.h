#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <QVector>

#include "widgets/pictureframing.h"

class QLabel;

// Plays an animation's finished frames on a label, each for its delay, as often as the picture
// asks: nothing is decoded again at a loop.
class FramePlayer : public QObject
{
    Q_OBJECT

public:
    // A zero delay would turn the window's loop on this alone.
    static constexpr int ShortestDelayMs = 10;

    FramePlayer(const PictureFraming::Picture &picture, QLabel *label);

    void start();
    int frameCount() const { return m_frames.size(); }
    int currentFrame() const { return m_current; }
    bool isRunning() const { return m_timer.isActive(); }

private:
    void showFrame(int frame);
    void advance();

    QLabel *m_label;
    QVector<QPixmap> m_frames;
    QVector<int> m_delays;
    int m_loopsLeft;
    int m_current = 0;
    QTimer m_timer;
};
