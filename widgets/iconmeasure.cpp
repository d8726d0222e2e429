/*
 * Measures an icon from its directory, without decoding a picture. iconEntries turns the directory
 * into record offsets, and both public methods walk these, following each record to the bytes it
 * points at. There a PNG is handed to PngMeasure and, for the size, anything else is read as a
 * bitmap header.
 */
#include "widgets/iconmeasure.h"

#include <QVector>
#include <QtEndian>

#include "widgets/pngmeasure.h"

namespace {

constexpr int DirectoryEnd = 6;
constexpr int EntryLength = 16;

// The offset of each entry's directory record, or none when the directory does not read.
QVector<int> iconEntries(const QByteArray &data)
{
    if (data.size() < DirectoryEnd)
        return {};
    const int count = quint8(data.at(4)) | quint8(data.at(5)) << 8;
    // At most 65535 records, so the product stays far inside an int; past this check every record
    // can be read whole.
    if (DirectoryEnd + count * EntryLength > data.size())
        return {};
    QVector<int> entries;
    for (int n = 0; n < count; ++n)
        entries << DirectoryEnd + n * EntryLength;
    return entries;
}

qint64 iconEntryOffset(const QByteArray &data, int entry)
{
    return qFromLittleEndian<quint32>(data.constData() + entry + 12);
}

// The entry's bytes as far as the data goes, not copied: the decoder reads a PNG to its end.
QByteArray iconEntryData(const QByteArray &data, int entry)
{
    const qint64 offset = iconEntryOffset(data, entry);
    // Compared while still 64-bit: an offset below the data's size fits the int. The result
    // borrows data's bytes and must not outlive them.
    return offset < data.size()
            ? QByteArray::fromRawData(data.constData() + offset, data.size() - int(offset))
            : QByteArray();
}

QSize iconEntrySize(const QByteArray &data, int entry)
{
    constexpr int BitmapSizeEnd = 12;
    const QByteArray held = iconEntryData(data, entry);
    if (PngMeasure::isPng(held))
        return PngMeasure::size(held);
    if (held.size() < BitmapSizeEnd)
        return QSize();
    const int listedWidth = quint8(data.at(entry));
    const int listedHeight = quint8(data.at(entry + 1));
    // A bitmap header's height counts the picture and its mask, so 512 there means 256 rows.
    const QSize size(listedWidth ? listedWidth : qFromLittleEndian<qint32>(held.constData() + 4),
                     listedHeight ? listedHeight
                                  : qFromLittleEndian<qint32>(held.constData() + 8) / 2);
    return size.isEmpty() ? QSize() : size;
}

} // namespace

QSize IconMeasure::extent(const QByteArray &data)
{
    const QVector<int> entries = iconEntries(data);
    if (entries.isEmpty())
        return QSize();
    QSize extent(0, 0);
    for (const int entry : entries) {
        const QSize size = iconEntrySize(data, entry);
        if (!size.isValid())
            return QSize();
        extent = extent.expandedTo(size);
    }
    return extent;
}

// Without a readable directory there are no entries and the answer is true; extent is what comes
// back invalid then.
bool IconMeasure::entriesKeepToRows(const QByteArray &data)
{
    qint64 budget = InflateBudget;
    for (const int entry : iconEntries(data)) {
        const QByteArray held = iconEntryData(data, entry);
        if (PngMeasure::isPng(held) && !PngMeasure::keepsToRows(held, &budget))
            return false;
    }
    return true;
}
