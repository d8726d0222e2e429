/*
 * Builds crash details files in memory and puts files and dumps on disk. detailsFile joins a
 * length line, a data stream buffer and text lines such as those of factLines; makeDump takes its
 * folder from the crash handler and writes through writeFile.
 */
#include "crashfixtures.h"

#include <QDataStream>
#include <QFile>
#include <QUuid>

#include "crash/crashhandler.h"

namespace CrashFixtures {

QByteArray detailsFile(const QList<Item> &items, const QString &log, const QStringList &lines)
{
    QByteArray buffer;
    QDataStream out(&buffer, QIODevice::WriteOnly);
    // Pins the byte layout, whatever Qt version the tests are built with.
    out.setVersion(QDataStream::Qt_5_2);
    out << quint32(items.size());
    for (const Item &item : items)
        out << item.name << quint8(item.kind) << item.data;
    // An empty log goes out as a null string, which the stream marks with the length 0xffffffff
    // instead of 0.
    out << (log.isEmpty() ? QString() : log);
    // The length counts the buffer alone, without its own line or the fact lines, so it tells
    // where the binary part ends.
    QByteArray file = QByteArray::number(buffer.size()) + '\n' + buffer;
    for (const QString &line : lines)
        file += line.toUtf8() + '\n';
    return file;
}

QStringList factLines(qint64 windowId,
                      qint64 startTime,
                      qint64 processId,
                      const QString &description)
{
    return {QString::number(windowId),
            QString::number(startTime),
            QString::number(processId),
            QStringLiteral("1240"),
            QStringLiteral("42"),
            QStringLiteral("140737488351232"),
            QStringLiteral("140737000000000"),
            QStringLiteral("0x0000000000401000"),
            QStringLiteral("0xc0000005"),
            QStringLiteral("0x0"),
            description};
}

QString makeDump(const QByteArray &content)
{
    const QString folder = CrashHandler::dumpFolder();
    if (!CrashHandler::prepareDumpFolder(folder))
        return QString();
    const QString path = folder + QLatin1Char('/')
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".dmp");
    return writeFile(path, content) ? path : QString();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(content) == content.size();
}

} // namespace CrashFixtures
