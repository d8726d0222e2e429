#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "crash/reportitem.h"

// Details files as the crashed process writes them, built from the format's rules: the length
// line, the report buffer (data stream of Qt 5.2: the item count, then key, kind byte and data
// per item, then the log), then one line per fact, each ending in a line feed.
namespace CrashFixtures {

struct Item
{
    QString name;
    ReportItem::Kind kind;
    QByteArray data;
};

QByteArray detailsFile(const QList<Item> &items, const QString &log, const QStringList &lines);

// The eleven fact lines of a crash without assertion data.
QStringList factLines(qint64 windowId,
                      qint64 startTime,
                      qint64 processId,
                      const QString &description);

// A dump with a new name in the crash handler's folder, made when missing; empty on failure.
QString makeDump(const QByteArray &content = QByteArray("MDMP\x93\xa7", 6));

// Writes content to path; false when it could not.
bool writeFile(const QString &path, const QByteArray &content);

} // namespace CrashFixtures
