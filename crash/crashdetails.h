#pragma once

#include "crash/reportitem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// The details file beside a dump: the report buffer, then one line per fact the dump does not
// give in plain form. Written by the crashed process on its crash path, read once by the reporter.
class CrashDetails
{
public:
    // The report buffer of a crashed process is small; a larger details file is not ours.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    // Wide texts of at most 128 units each, as a failed assertion reports them.
    struct Assertion
    {
        const char16_t *expression;
        const char16_t *function;
        const char16_t *file;
        uint32_t line;
        uint32_t type;
    };

    struct Facts
    {
        int64_t windowId;
        uint64_t startTime;
        int64_t processId;
        int64_t threadId;
        uint64_t memoryLoad;
        uint64_t totalVirtual;
        uint64_t availableVirtual;
        uint64_t address;
        uint32_t code;
        uint32_t flags;
        const char *description;
        const Assertion *assertion;
    };

    enum Line {
        WindowId = 0,
        StartTime,
        ProcessId,
        ThreadId,
        MemoryLoad,
        TotalVirtual,
        AvailableVirtual,
        Address,
        Code,
        Flags,
        Description,
        AssertionExpression,
        AssertionFunction,
        AssertionFile,
        AssertionLine,
        AssertionType
    };

    // Memory written as it stands.
    struct Piece
    {
        const char *data;
        size_t size;
    };

    // Needs no allocation and no lock. The report buffer is given as pieces written in order.
    static bool write(int fd, const Piece *report, size_t pieces, const Facts &facts);

    static CrashDetails parse(const QByteArray &content);
    // Reads the details of a dump and deletes the file; false when there are none.
    static bool take(const QString &dumpPath, CrashDetails *details);

    const QHash<QString, ReportItem> &items() const { return m_items; }
    const QString &log() const { return m_log; }
    const QStringList &lines() const { return m_lines; }
    QString line(int index) const;
    qint64 number(int index) const;
    bool hasAssertion() const;

private:
    QHash<QString, ReportItem> m_items;
    QString m_log;
    QStringList m_lines;
};
