#pragma once

#include "crash/reportitem.h"

#include <QByteArray>
#include <QHash>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>

// Collects what a crash report needs while the program runs: a log of every Qt message and a
// table of named report items, kept serialised at all times so that a crash only writes it out.
class CrashHandler
{
public:
    static CrashHandler *instance();
    ~CrashHandler();

    bool init();
    void installMessageHandler();
    void addReportItem(const QString &name, const QByteArray &data, ReportItem::Kind kind);
    void addReportItem(const QString &name, const QString &value, int kind);
    void logLine(const QString &message);

    // A copy of the latest complete report buffer.
    QByteArray reportData();

    static QByteArray encodeReport(const QHash<QString, ReportItem> &items, const QString &log);
    static void exceptionDescription(quint32 code, char *text);
    static bool exceptionFilter(quint32 code);
    static quint32 exceptionCode(int signal, int signalCode, bool belowStack);
    static QString pipeName();

    static constexpr int DescriptionSize = 256;
    static constexpr int MaxLogLength = 256 * 1024;

private:
    CrashHandler() = default;
    void updateReportData();
    void trimLog();
    static void messageHandler(QtMsgType type,
                               const QMessageLogContext &context,
                               const QString &message);

    QRecursiveMutex m_mutex;
    QHash<QString, ReportItem> items;
    QString log;
    // Two buffers used in turn: the published one is never touched while a crash may read it.
    QByteArray reportBuffer[2];
    std::atomic<int> m_published{0};
    std::atomic<bool> m_crashing{false};
};
