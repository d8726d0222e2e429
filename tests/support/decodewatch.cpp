/*
 * Runs one decode while a 1 ms timer ticks in the same event loop, so that a long gap between
 * ticks shows how long the loop was held. Waiting on the spy spins that loop.
 */
#include "decodewatch.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "processstatus.h"
#include "widgets/picturedecoder.h"

DecodeWatch DecodeWatch::run(const QByteArray &data,
                             const QSize &largest,
                             int maxFrames,
                             int waitMs)
{
    DecodeWatch watch;
    PictureDecoder decoder;
    QSignalSpy answers(&decoder, &PictureDecoder::decoded);
    QElapsedTimer sinceTurn;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        watch.longestTurnMs = qMax(watch.longestTurnMs, sinceTurn.restart());
        // VmHWM can be read only while the process lives, so each tick keeps the highest value
        // seen.
        if (decoder.isRunning())
            watch.heldKiB = qMax(watch.heldKiB, processStatusKiB(decoder.processId(), "VmHWM"));
    });
    QElapsedTimer clock;
    clock.start();
    // Started before decode(), so that time spent inside that call counts as a gap too.
    turns.start(1);
    sinceTurn.start();
    decoder.decode(data, largest, maxFrames);
    watch.pid = decoder.processId();
    watch.answered = answers.wait(waitMs);
    watch.answerMs = clock.elapsed();
    // No tick closes the last gap, so it is measured here.
    watch.longestTurnMs = qMax(watch.longestTurnMs, sinceTurn.elapsed());
    if (watch.answered)
        watch.picture = answers.first().first().value<PictureFraming::Picture>();
    return watch;
}
