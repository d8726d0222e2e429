#include "widgets/countinginflater.h"

#include <zlib.h>

CountingInflater::CountingInflater()
    : m_stream(std::make_unique<z_stream_s>())
{
    m_finished = inflateInit(m_stream.get()) != Z_OK;
}

CountingInflater::~CountingInflater()
{
    inflateEnd(m_stream.get());
}

void CountingInflater::feed(const char *data, int length, qint64 limit)
{
    // Small enough for the stack; what it holds is overwritten unread.
    char scrap[16384];
    m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    m_stream->avail_in = uInt(qMax(length, 0));
    // A full scrap buffer may leave output pending inside the stream, with its input all taken.
    while (!m_finished && m_count <= limit) {
        m_stream->next_out = reinterpret_cast<Bytef *>(scrap);
        m_stream->avail_out = sizeof scrap;
        const int result = inflate(m_stream.get(), Z_NO_FLUSH);
        m_count += qint64(sizeof scrap - m_stream->avail_out);
        // Wanting more input is no fault of the stream.
        if (result == Z_BUF_ERROR)
            return;
        m_finished = result != Z_OK;
        if (m_stream->avail_in == 0 && m_stream->avail_out > 0)
            return;
    }
}
