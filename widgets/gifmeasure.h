#pragma once

#include <QByteArray>
#include <QSize>

// What a GIF asks of its decoder, read from its blocks and its codes without decoding a pixel.
class GifMeasure
{
public:
    // The most pixels a code stands for past its frame's: what an encoder's last string or its
    // trailing padding comes to.
    static constexpr int Slack = 4096;

    // Per side the logical screen, or its frames' extent where that is zero, as the decoder
    // sizes the picture; grown to the largest frame, whose codes the decoder runs through whole
    // wherever it lies. Invalid without a screen.
    static QSize extent(const QByteArray &data);
    // Whether the codes of no frame stand for more than its pixels and Slack, counted from the
    // lengths of the strings they name.
    static bool codesKeepToFrames(const QByteArray &data);
};
