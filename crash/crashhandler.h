#pragma once

#include "crash/crashdetails.h"
#include "crash/crashlog.h"
#include "crash/reportitem.h"

#include <QByteArray>
#include <QHash>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

class CrashWatcher;

// Collects what a crash report needs while the program runs: a log of every Qt message and a
// table of named report items, kept serialised at all times so that a crash only writes it out.
// The items are encoded again when they change; a log line only adds its own bytes.
class CrashHandler
{
public:
    static CrashHandler *instance();
    ~CrashHandler();

    bool init();
    // Puts back the signal actions and the terminate handler found at init; false when there
    // was nothing to remove.
    bool uninstall();
    void installMessageHandler();
    void addReportItem(const QString &name, const QByteArray &data, ReportItem::Kind kind);
    void addReportItem(const QString &name, const QString &value, int kind);
    void logLine(const QString &message);

    // A copy of the latest complete report buffer.
    QByteArray reportData();
    // Crash path: stops further updates and gives the latest complete buffer, unchanged, as
    // ReportPieces pieces to be written in order.
    void freezeReport(CrashDetails::Piece *pieces);

    // Every thread the program starts calls this first, so that its stack overflow is reported.
    static bool prepareThread();
    // The crash files' folder must be a directory of ours that only we can enter.
    static bool prepareDumpFolder(const QString &path);
    // The folder where dumps and the files beside them go: $TMPDIR/kavro-crash-<uid>.
    static QString dumpFolder();

    static QByteArray encodeReport(const QHash<QString, ReportItem> &items, const QString &log);
    static void exceptionDescription(quint32 code, char *text);
    static bool exceptionFilter(quint32 code);
    static quint32 exceptionCode(int signal, int signalCode, bool belowStack);
    static QString pipeName();

    static constexpr int DescriptionSize = 256;
    static constexpr int MaxLogLength = 256 * 1024;
    static constexpr int ReportPieces = 4;

private:
    // The items' encoding, then the log's length and its bytes in the ring.
    struct Published
    {
        const char *items;
        size_t itemsSize;
        char logLength[4];
        CrashLog::Span log;
    };

    CrashHandler();
    void cacheWindowId();
    void publish();
    void pieces(const Published &report, CrashDetails::Piece *pieces) const;
    static QByteArray encodeItems(const QHash<QString, ReportItem> &items);
    static void messageHandler(QtMsgType type,
                               const QMessageLogContext &context,
                               const QString &message);
    [[noreturn]] static void terminateHandler();

    QString m_exePath;
    QString m_dumpPath;
    quint64 m_startTime = 0;
    QRecursiveMutex m_mutex;
    QHash<QString, ReportItem> m_items;
    CrashLog m_log{MaxLogLength};
    // Two of each used in turn: the published ones are never touched while a crash may read them.
    QByteArray m_itemsBuffer[2];
    int m_itemsCurrent = 0;
    Published m_reports[2];
    std::atomic<int> m_published{0};
    std::atomic<bool> m_crashing{false};
    std::atomic<int64_t> m_windowId{0};
    std::unique_ptr<CrashWatcher> m_watcher;
    std::terminate_handler m_previousTerminate = nullptr;
};
