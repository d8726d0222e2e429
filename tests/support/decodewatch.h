#pragma once

#include <QByteArray>
#include <QSize>

#include "widgets/pictureframing.h"

// One decode in the picture decoder's process, watched from the window's thread: the longest
// gap between the ticks of a timer there while it ran, and the most memory the process held.
struct DecodeWatch
{
    bool answered = false;
    PictureFraming::Picture picture;
    qint64 longestTurnMs = 0;
    qint64 answerMs = 0;
    qint64 heldKiB = 0;
    qint64 pid = 0;

    static DecodeWatch run(const QByteArray &data, const QSize &largest, int maxFrames, int waitMs);
};
