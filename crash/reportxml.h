#pragma once

#include "crash/reportitem.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

class CrashDetails;

// The XML report of a crash, built from what the reporter knows; it reads no clock, file or
// setting of its own. Values are escaped and the log's character data split where it would end
// early, so that a path, a login or a log line cannot break the document.
class ReportXml
{
public:
    struct Input
    {
        // Null when the crash left no details file.
        const CrashDetails *details = nullptr;
        QHash<QString, ReportItem> items;
        QString appName;
        QString appVersion;
        QString appPath;
        QString dumpPath;
        QString osText;
        QDateTime now;
    };

    static QByteArray build(const Input &input);

    // Element text: "&", "<" and ">" escaped, characters XML forbids replaced.
    static QString escapeText(const QString &text);
    // The text with every character XML 1.0 forbids replaced by U+FFFD.
    static QString allowedCharacters(const QString &text);
    // The log as character data, every "]]>" split across two sections.
    static QString characterData(const QString &text);
    static bool isXmlName(const QString &name);

private:
    static QString crashLines(const CrashDetails &details, const QDateTime &now);
    static bool matchesXmlName(const QString &name);
    static bool readsBackAsName(const QString &name);
    static QString customFields(const QHash<QString, ReportItem> &items);
};
