/*
 * Scans a process's status file under /proc line by line for one named field, and for sizes turns
 * the leading number into an integer.
 */
#include "processstatus.h"

#include <QFile>
#include <QList>
#include <QString>

QByteArray processStatus(qint64 pid, const QByteArray &field)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid)
                         : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a field from matching a longer name that begins with it.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return QByteArray();
}

qint64 processStatusKiB(qint64 pid, const QByteArray &field)
{
    const QByteArray value = processStatus(pid, field);
    // "5120 kB" splits at the space and gives 5120.
    return value.isEmpty() ? -1 : value.split(' ').value(0).toLongLong();
}
