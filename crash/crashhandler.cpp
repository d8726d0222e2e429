#include "crash/crashhandler.h"

#include "crash/crashwatcher.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QUuid>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Description
{
    quint32 code;
    const char *text;
};

const Description descriptions[] = {
        {0x80000002,
         "EXCEPTION_DATATYPE_MISALIGNMENT: The thread tried to read or write data that is "
         "misaligned "
         "on hardware that does not provide alignment. For example, 16-bit values must be aligned "
         "on "
         "2-byte boundaries; 32-bit values on 4-byte boundaries, and so on."},
        {0x80000003, "EXCEPTION_BREAKPOINT: A breakpoint was encountered."},
        {0x80000004,
         "EXCEPTION_SINGLE_STEP: A trace trap or other single-instruction mechanism signaled that "
         "one "
         "instruction has been executed."},
        {0xC0000005,
         "EXCEPTION_ACCESS_VIOLATION: The thread tried to read from or write to a virtual address "
         "for "
         "which it does not have the appropriate access."},
        {0xC0000006,
         "EXCEPTION_IN_PAGE_ERROR: The thread tried to access a page that was not present, and the "
         "system was unable to load the page. For example, this exception might occur if a network "
         "connection is lost while running a program over the network."},
        {0xC000001D,
         "EXCEPTION_ILLEGAL_INSTRUCTION: The thread tried to execute an invalid instruction."},
        {0xC0000025,
         "EXCEPTION_NONCONTINUABLE_EXCEPTION: The thread tried to continue execution after a "
         "noncontinuable exception occurred."},
        {0xC0000026,
         "EXCEPTION_INVALID_DISPOSITION: An exception handler returned an invalid disposition to "
         "the "
         "exception dispatcher. Programmers using a high-level language such as C should never "
         "encounter this exception."},
        {0xC000008C,
         "EXCEPTION_ARRAY_BOUNDS_EXCEEDED: The thread tried to access an array element that is out "
         "of "
         "bounds and the underlying hardware supports bounds checking."},
        {0xC000008D,
         "EXCEPTION_FLT_DENORMAL_OPERAND: One of the operands in a floating-point operation is "
         "denormal. A denormal value is one that is too small to represent as a standard "
         "floating-point value."},
        {0xC000008E,
         "EXCEPTION_FLT_DIVIDE_BY_ZERO: The thread tried to divide a floating-point value by a "
         "floating-point divisor of zero."},
        {0xC000008F,
         "EXCEPTION_FLT_INEXACT_RESULT: The result of a floating-point operation cannot be "
         "represented exactly as a decimal fraction."},
        {0xC0000090,
         "EXCEPTION_FLT_INVALID_OPERATION: This exception represents any floating-point exception "
         "not "
         "included in this list."},
        {0xC0000091,
         "EXCEPTION_FLT_OVERFLOW: The exponent of a floating-point operation is greater than the "
         "magnitude allowed by the corresponding type."},
        {0xC0000092,
         "EXCEPTION_FLT_STACK_CHECK: The stack overflowed or underflowed as the result of a "
         "floating-point operation."},
        {0xC0000093,
         "EXCEPTION_FLT_UNDERFLOW: The exponent of a floating-point operation is less than the "
         "magnitude allowed by the corresponding type."},
        {0xC0000094,
         "EXCEPTION_INT_DIVIDE_BY_ZERO: The thread tried to divide an integer value by an integer "
         "divisor of zero."},
        {0xC0000095,
         "EXCEPTION_INT_OVERFLOW: The result of an integer operation caused a carry out of the "
         "most "
         "significant bit of the result."},
        {0xC0000096,
         "EXCEPTION_PRIV_INSTRUCTION: The thread tried to execute an instruction whose operation "
         "is "
         "not allowed in the current machine mode."},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW: The thread used up its stack."},
};

const char unknownDescription[] = "Unknown exception code";

} // namespace

CrashHandler *CrashHandler::instance()
{
    static CrashHandler handler;
    return &handler;
}

CrashHandler::CrashHandler()
{
    for (int i = 0; i < 2; ++i)
        m_raw[i] = {m_reportBuffer[i].constData(), size_t(m_reportBuffer[i].size())};
}

// Qt statics destroyed after this object may still warn, and a late crash must find the
// previous handlers: everything is put back before anything is freed.
CrashHandler::~CrashHandler()
{
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    if (current != &CrashHandler::messageHandler)
        qInstallMessageHandler(current);
    uninstall();
}

bool CrashHandler::uninstall()
{
    if (!m_watcher)
        return false;
    m_watcher->restoreSignals();
    std::set_terminate(m_previousTerminate);
    m_watcher->stop();
    m_watcher.reset();
    return true;
}

bool CrashHandler::init()
{
    if (m_watcher)
        return true;
    const QString folder = dumpFolder();
    if (!prepareDumpFolder(folder))
        return false;
    m_startTime = quint64(QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
    m_exePath = QCoreApplication::instance()
            ? QCoreApplication::applicationFilePath()
            : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    m_dumpPath = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QStringLiteral(".dmp");
    auto watcher = std::make_unique<CrashWatcher>();
    if (!watcher->install(this, m_dumpPath, m_exePath, m_startTime, &m_windowId))
        return false;
    m_watcher = std::move(watcher);
    m_previousTerminate = std::set_terminate(&CrashHandler::terminateHandler);
    cacheWindowId();
    return true;
}

// The crash path must not ask Qt which window is active: the GUI thread may be stopped inside Qt.
void CrashHandler::cacheWindowId()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    QObject::connect(
            application,
            &QGuiApplication::focusWindowChanged,
            application,
            [this](QWindow *window) { m_windowId.store(window ? int64_t(window->winId()) : 0); });
}

bool CrashHandler::prepareThread()
{
    return CrashWatcher::prepareThread();
}

bool CrashHandler::prepareDumpFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) == 0)
        chmod(native.constData(), 0700);
    else if (errno != EEXIST)
        return false;
    struct stat info = {};
    if (lstat(native.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 07777) == 0700;
}

QString CrashHandler::dumpFolder()
{
    return QDir::tempPath() + QStringLiteral("/kavro-crash-%1").arg(getuid());
}

void CrashHandler::terminateHandler()
{
    std::abort();
}

void CrashHandler::installMessageHandler()
{
    qInstallMessageHandler(&CrashHandler::messageHandler);
}

void CrashHandler::addReportItem(const QString &name, const QByteArray &data, ReportItem::Kind kind)
{
    QMutexLocker locker(&m_mutex);
    m_items.insert(name, ReportItem(data, kind));
    updateReportData();
}

void CrashHandler::addReportItem(const QString &name, const QString &value, int kind)
{
    addReportItem(name, value.toUtf8(), ReportItem::Kind(kind));
}

void CrashHandler::logLine(const QString &message)
{
    const QString stamp
            = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QMutexLocker locker(&m_mutex);
    m_log += QStringLiteral("[%1] %2\r\n").arg(stamp, message.left(MaxLogLength - 32));
    trimLog(&m_log);
    updateReportData();
}

QByteArray CrashHandler::reportData()
{
    QMutexLocker locker(&m_mutex);
    return m_reportBuffer[m_published.load()];
}

void CrashHandler::freezeReport(const char **data, size_t *size)
{
    m_crashing.store(true);
    const Published &published = m_raw[m_published.load()];
    *data = published.data;
    *size = published.size;
}

// The log keeps its newest whole lines. The search starts at the earliest line end that still
// leaves no more than the bound; QString would read a start of -1 as its last character.
void CrashHandler::trimLog(QString *log)
{
    if (log->size() <= MaxLogLength)
        return;
    const int from = log->indexOf(QLatin1String("\r\n"), qMax(0, log->size() - MaxLogLength - 2));
    log->remove(0, from < 0 ? log->size() : from + 2);
}

QByteArray CrashHandler::encodeReport(const QHash<QString, ReportItem> &items, const QString &log)
{
    QByteArray buffer;
    QDataStream out(&buffer, QIODevice::WriteOnly | QIODevice::Truncate);
    out.setVersion(QDataStream::Qt_5_2);
    QString copy = log;
    if (copy.endsWith(QLatin1String("\r\n")))
        copy.chop(2);
    out << items << copy;
    return buffer;
}

void CrashHandler::updateReportData()
{
    if (m_crashing.load())
        return;
    const int next = 1 - m_published.load();
    m_reportBuffer[next] = encodeReport(m_items, m_log);
    m_raw[next] = {m_reportBuffer[next].constData(), size_t(m_reportBuffer[next].size())};
    m_published.store(next);
}

void CrashHandler::messageHandler(QtMsgType type,
                                  const QMessageLogContext &,
                                  const QString &message)
{
    const char *prefix = nullptr;
    switch (type) {
    case QtDebugMsg:
        prefix = "qDebug: %1";
        break;
    case QtWarningMsg:
        prefix = "qWarning: %1";
        break;
    case QtCriticalMsg:
        prefix = "qCritical: %1";
        break;
    case QtFatalMsg:
        prefix = "qFatal: %1";
        break;
    default:
        return;
    }
    instance()->logLine(QString::fromLatin1(prefix).arg(message));
}

void CrashHandler::exceptionDescription(quint32 code, char *text)
{
    const char *source = unknownDescription;
    for (const Description &row : descriptions) {
        if (row.code == code)
            source = row.text;
    }
    int i = 0;
    for (; i < DescriptionSize - 1 && source[i]; ++i)
        text[i] = source[i];
    text[i] = 0;
}

bool CrashHandler::exceptionFilter(quint32 code)
{
    const bool floatingPoint = (code >= 0xC000008D && code <= 0xC0000093) || code == 0xC00002B4
            || code == 0xC00002B5;
    return !floatingPoint;
}

quint32 CrashHandler::exceptionCode(int signal, int signalCode, bool belowStack)
{
    switch (signal) {
    case SIGSEGV:
        return belowStack ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        if (signalCode == BUS_ADRALN)
            return 0x80000002;
        return signalCode == BUS_OBJERR ? 0xC0000006 : 0xC0000005;
    case SIGILL:
        return signalCode == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT:
        return 0x40000015;
    case SIGFPE:
        break;
    default:
        return 0;
    }
    switch (signalCode) {
    case FPE_INTDIV:
        return 0xC0000094;
    case FPE_INTOVF:
        return 0xC0000095;
    case FPE_FLTDIV:
        return 0xC000008E;
    case FPE_FLTOVF:
        return 0xC0000091;
    case FPE_FLTUND:
        return 0xC0000093;
    case FPE_FLTRES:
        return 0xC000008F;
    case FPE_FLTINV:
        return 0xC0000090;
    case FPE_FLTSUB:
        return 0xC000008C;
    default:
        return 0;
    }
}

QString CrashHandler::pipeName()
{
    static const QString name = QStringLiteral("\\\\.\\pipe\\KavroCrashServer.%1i")
                                        .arg(QCoreApplication::applicationPid());
    return name;
}
