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
    // The sanitizers reserve terabytes of address space up front, which no address cap allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool CapsMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)                            \
        || __has_feature(memory_sanitizer)
    static constexpr bool CapsMemory = false;
#else
    static constexpr bool CapsMemory = true;
#endif
#else
    static constexpr bool CapsMemory = true;
#endif
    static constexpr int CpuCapSeconds = 5;

    // The process's whole run; the program's exit code.
    static int run();
    // The answer to a request, or an empty one for a request that does not read.
    static QByteArray answer(const QByteArray &request);
    static PictureFraming::Picture decode(const PictureFraming::Request &request);
};
