#pragma once

#include <QByteArray>
#include <QString>

class QDataStream;

// One named piece of a crash report: a field, a text, or a file to send with it.
class ReportItem
{
public:
    enum Kind { CustomField = 0, Text = 1, File = 2, TemporaryFile = 3 };

    ReportItem() = default;
    ReportItem(const QByteArray &data, Kind kind);
    ReportItem(const QString &text, Kind kind);

    QByteArray data;
    Kind kind = CustomField;
    bool include = true;
};

// The include flag is not stored: every item read back is included.
QDataStream &operator<<(QDataStream &out, const ReportItem &item);
QDataStream &operator>>(QDataStream &in, ReportItem &item);
