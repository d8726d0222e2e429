#pragma once

#include <QByteArray>

#include "widgets/pictureframing.h"

// The decoding process's side: it reads one request from its standard input, decodes the
// picture within the request's bounds and writes the frames to its standard output. It runs with
// a memory cap and a time cap of its own and dies with the program that started it.
class PictureDecoderProcess
{
public:
    static constexpr qint64 MemoryCapBytes = qint64(768) * 1024 * 1024;
    static constexpr int CpuCapSeconds = 5;

    // The process's whole run; the program's exit code.
    static int run();
    // The answer to a request, or an empty one for a request that does not read.
    static QByteArray answer(const QByteArray &request);
    static PictureFraming::Picture decode(const PictureFraming::Request &request);
};
