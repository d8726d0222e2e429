/*
 * Stores an item in a data stream as one byte of kind followed by its data, and reads it back,
 * changing the target only when both are valid.
 */
#include "crash/reportitem.h"

#include <QDataStream>

ReportItem::ReportItem(const QByteArray &data, Kind kind)
    : data(data)
    , kind(kind)
{
}

ReportItem::ReportItem(const QString &text, Kind kind)
    : data(text.toUtf8())
    , kind(kind)
{
}

QDataStream &operator<<(QDataStream &out, const ReportItem &item)
{
    return out << quint8(item.kind) << item.data;
}

QDataStream &operator>>(QDataStream &in, ReportItem &item)
{
    quint8 kind = 0;
    QByteArray data;
    in >> kind >> data;
    if (in.status() != QDataStream::Ok)
        return in;
    // The byte is unsigned, so one comparison with the last enumerator rejects every unknown kind,
    // 4 and up.
    if (kind > ReportItem::TemporaryFile) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    item = ReportItem(data, ReportItem::Kind(kind));
    return in;
}
