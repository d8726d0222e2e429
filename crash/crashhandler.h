#pragma once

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
    // Crash path: stops further rebuilds and gives the latest complete buffer, unchanged.
    void freezeReport(const char **data, size_t *size);

    // Every thread the program starts calls this first, so that its stack overflow is reported.
    static bool prepareThread();
    // The crash files' folder must be a directory of ours that only we can enter.
    static bool prepareDumpFolder(const QString &path);
    // The folder where dumps and the files beside them go: $TMPDIR/kavro-crash-<uid>.
    static QString dumpFolder();

    // Drops the oldest whole lines until the log fits its bound.
    static void trimLog(QString *log);
    static QByteArray encodeReport(const QHash<QString, ReportItem> &items, const QString &log);
    static void exceptionDescription(quint32 code, char *text);
    static bool exceptionFilter(quint32 code);
    static quint32 exceptionCode(int signal, int signalCode, bool belowStack);
    static QString pipeName();

    static constexpr int DescriptionSize = 256;
    static constexpr int MaxLogLength = 256 * 1024;

private:
    struct Published
    {
        const char *data;
        size_t size;
    };

    CrashHandler();
    void cacheWindowId();
    void updateReportData();
    static void messageHandler(QtMsgType type,
                               const QMessageLogContext &context,
                               const QString &message);
    [[noreturn]] static void terminateHandler();

    QString m_exePath;
    QString m_dumpPath;
    quint64 m_startTime = 0;
    QRecursiveMutex m_mutex;
    QHash<QString, ReportItem> m_items;
    QString m_log;
    // Two buffers used in turn: the published one is never touched while a crash may read it.
    QByteArray m_reportBuffer[2];
    Published m_raw[2];
    std::atomic<int> m_published{0};
    std::atomic<bool> m_crashing{false};
    std::atomic<int64_t> m_windowId{0};
    std::unique_ptr<CrashWatcher> m_watcher;
    std::terminate_handler m_previousTerminate = nullptr;
};
