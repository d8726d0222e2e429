/*
 * Parses a colon-separated text into one server entry, and packs entries into a binary server list
 * whose field order and widths are the format.
 */
#include "fileserverconfig.h"

#include <QDataStream>
#include <QStringList>

#include "core/messagewrapping.h"

bool FileServerConfig::parse(const QString &text, FileServerConfig *spec)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return false;
    bool idOk = false;
    bool spaceOk = false;
    // Fields are stored as they are read, so after a false return spec may be partly changed.
    spec->id = parts.at(0).toInt(&idOk);
    spec->host = parts.at(1);
    spec->space = parts.at(2).toLongLong(&spaceOk);
    // The order must match the Mode enum, since the index is cast to it: "silent" is found at 2,
    // which is Silent, and an unknown word gives -1 and is refused.
    const QStringList modes{"answer", "split", "silent", "garbage", "down"};
    const QString modeText = parts.value(3);
    const int mode = modeText.isEmpty() ? int(Answer) : modes.indexOf(modeText);
    if (!idOk || !spaceOk || spec->host.isEmpty() || mode < 0)
        return false;
    spec->mode = Mode(mode);
    const QString flags = parts.value(4);
    spec->uploadEnabled = !flags.contains(QLatin1Char('u'));
    spec->downloadEnabled = !flags.contains(QLatin1Char('d'));
    const QString limits = parts.value(5);
    return limits.isEmpty() || SpeedLimits::parse(limits, &spec->limits);
}

QByteArray FileServerConfig::listBlob(const QList<FileServerConfig> &servers, quint16 port)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    // Pinned so that a newer Qt's default encoding can't change the bytes.
    out.setVersion(QDataStream::Qt_5_0);
    out << qint8(1);
    for (const FileServerConfig &s : servers) {
        const QString address = s.host + QLatin1Char(':') + QString::number(port);
        out << s.id << wrapMessage(address.toUtf8()) << wrapMessage(s.baseDirectory().toUtf8())
            << s.uploadEnabled << s.downloadEnabled << s.limits.upload << s.limits.download
            << s.space;
    }
    return blob;
}
