#pragma once

#include <memory>

#include <QtGlobal>

struct z_stream_s;

// Runs a zlib stream through a small scrap buffer and keeps only the count of what it inflates
// to: how much work a compressed part of a picture asks of its decoder, found without holding it.
class CountingInflater
{
public:
    CountingInflater();
    ~CountingInflater();
    CountingInflater(const CountingInflater &) = delete;
    CountingInflater &operator=(const CountingInflater &) = delete;

    // Inflates the next part of the stream, stopping as soon as the count passes limit.
    void feed(const char *data, int length, qint64 limit);
    qint64 count() const { return m_count; }
    // The stream ended, or broke where its decoder would give up too: nothing more inflates.
    bool finished() const { return m_finished; }

private:
    std::unique_ptr<z_stream_s> m_stream;
    qint64 m_count = 0;
    bool m_finished = false;
};
