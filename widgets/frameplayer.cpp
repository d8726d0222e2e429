/*
 * Converts the frames to pixmaps once; start then shows the first, and a single-shot timer, set
 * anew by showFrame with that frame's delay, leads to advance and the next.
 */
#include "widgets/frameplayer.h"

#include <QLabel>

FramePlayer::FramePlayer(const PictureFraming::Picture &picture, QLabel *label)
    : QObject(label)
    , m_label(label)
    , m_loopsLeft(picture.loopCount)
{
    for (const PictureFraming::Frame &frame : picture.frames) {
        m_frames.append(QPixmap::fromImage(frame.image));
        m_delays.append(qMax(ShortestDelayMs, frame.delayMs));
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FramePlayer::advance);
}

void FramePlayer::start()
{
    if (!m_frames.isEmpty())
        showFrame(0);
}

void FramePlayer::showFrame(int frame)
{
    m_current = frame;
    m_label->setPixmap(m_frames.at(frame));
    if (m_frames.size() > 1)
        m_timer.start(m_delays.at(frame));
}

// Past the last frame: round again while loops are left, forever at -1, as a movie plays.
void FramePlayer::advance()
{
    int next = m_current + 1;
    if (next == m_frames.size()) {
        // The count is of repeats after the first pass: 2 plays the frames three times, then the
        // last one stays.
        if (m_loopsLeft == 0)
            return;
        if (m_loopsLeft > 0)
            --m_loopsLeft;
        next = 0;
    }
    showFrame(next);
}
