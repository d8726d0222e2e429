/*
 * Keeps a crash report ready at all times, so that the crash path only has to pick up pointers to
 * bytes already encoded. Report items and log lines are added under a mutex, and publish() then
 * describes them in the slot not in use and switches m_published to it. freezeReport() takes the
 * published slot without the mutex and stops later changes. init() prepares a private dump folder
 * before it installs the watcher and the terminate handler, and uninstall() takes these back. The
 * remaining functions turn signals into exception codes and codes into texts.
 */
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

// Each code may stand here once, as the search in exceptionDescription() does not stop at a match
// and the last one would win. The codes 0x40000015 and 0, which exceptionCode() can return, have
// no row and get the unknown text.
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
    // An empty set of items is published at once, so a crash before the first item or log line
    // still finds a valid report.
    m_itemsBuffer[0] = encodeItems(m_items);
    publish();
}

// Qt statics destroyed after this object may still warn, and a late crash must find the
// previous handlers: everything is put back before anything is freed.
CrashHandler::~CrashHandler()
{
    // Installing a null handler is the way to learn which one is current. If it is another
    // handler, it goes back in; if it is ours, Qt's default stays.
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    if (current != &CrashHandler::messageHandler)
        qInstallMessageHandler(current);
    uninstall();
}

bool CrashHandler::uninstall()
{
    if (!m_watcher)
        return false;
    // The signal handlers go first, while the watcher they depend on still runs; it is stopped and
    // freed only when no signal or terminate call leads here any more.
    m_watcher->restoreSignals();
    std::set_terminate(m_previousTerminate);
    m_watcher->stop();
    m_watcher.reset();
    return true;
}

bool CrashHandler::init()
{
    // A second call changes nothing and keeps the dump path and start time of the first.
    if (m_watcher)
        return true;
    const QString folder = dumpFolder();
    if (!prepareDumpFolder(folder))
        return false;
    m_startTime = quint64(QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
    // Without an application object Qt cannot give the path, so it is read from the link in /proc.
    m_exePath = QCoreApplication::instance()
            ? QCoreApplication::applicationFilePath()
            : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    m_dumpPath = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QStringLiteral(".dmp");
    auto watcher = std::make_unique<CrashWatcher>();
    // On failure the local watcher is destroyed and m_watcher stays null, so init() can be tried
    // again and uninstall() has nothing to undo.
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
    // The application is also the context object, so the connection ends with it. The id is stored
    // atomically because the crash path may read it from another thread at any moment; 0 stands
    // for no focused window.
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
    // The umask can take bits away from the mode given to mkdir, so chmod sets it exactly. A
    // folder that already exists is not changed, only checked below.
    if (mkdir(native.constData(), 0700) == 0)
        chmod(native.constData(), 0700);
    else if (errno != EEXIST)
        return false;
    struct stat info = {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test even if its target would pass.
    if (lstat(native.constData(), &info) != 0)
        return false;
    // The mask includes the setuid, setgid and sticky bits: 0755 is refused, and so is 01700.
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 07777) == 0700;
}

QString CrashHandler::dumpFolder()
{
    // The user id in the name gives each user a folder of their own, as prepareDumpFolder()
    // refuses one that belongs to somebody else.
    return QDir::tempPath() + QStringLiteral("/kavro-crash-%1").arg(getuid());
}

void CrashHandler::terminateHandler()
{
    // abort() raises SIGABRT, so an uncaught exception takes the same path as other fatal signals,
    // with code 0x40000015.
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
    // During a crash the item stays in m_items, but the encoded buffers are left alone, since the
    // crash path may be reading them.
    if (m_crashing.load())
        return;
    // The published slot points into the current buffer, so the new items are encoded into the
    // other one. Encoding in place could free or change bytes that a crash is about to read.
    m_itemsCurrent = 1 - m_itemsCurrent;
    m_itemsBuffer[m_itemsCurrent] = encodeItems(m_items);
    publish();
}

void CrashHandler::addReportItem(const QString &name, const QString &value, int kind)
{
    addReportItem(name, value.toUtf8(), ReportItem::Kind(kind));
}

// A message cut to the bound keeps no half of a surrogate pair.
void CrashHandler::logLine(const QString &message)
{
    const QString stamp
            = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // The stamp, its brackets and space and the line end take 28 characters, so a full line stays
    // within MaxLogLength.
    QString text = message.left(MaxLogLength - 32);
    if (text.size() < message.size() && text.at(text.size() - 1).isHighSurrogate())
        text.chop(1);
    // Both values go into one arg() call: a "%1" or "%2" inside the message is then not taken for
    // a place to fill.
    const QString line = QStringLiteral("[%1] %2\r\n").arg(stamp, text);
    QMutexLocker locker(&m_mutex);
    if (m_crashing.load())
        return;
    m_log.append(line);
    publish();
}

QByteArray CrashHandler::reportData()
{
    // The mutex keeps writers from reusing the buffers while the pieces are copied.
    QMutexLocker locker(&m_mutex);
    CrashDetails::Piece parts[ReportPieces];
    pieces(m_reports[m_published.load()], parts);
    QByteArray data;
    for (const CrashDetails::Piece &part : parts)
        data.append(part.data, int(part.size));
    return data;
}

void CrashHandler::freezeReport(CrashDetails::Piece *parts)
{
    // No lock is taken, as the crashed thread may hold the mutex itself. The flag is set before
    // the index is read: a writer that checks it later turns back, and one already past its check
    // publishes at most once, into the other slot.
    m_crashing.store(true);
    pieces(m_reports[m_published.load()], parts);
}

// The log goes without its last "\r\n".
void CrashHandler::pieces(const Published &report, CrashDetails::Piece *parts) const
{
    parts[0] = {report.items, report.itemsSize};
    parts[1] = {report.logLength, sizeof report.logLength};
    // The "\r\n" is two UTF-16 units, 4 bytes, the same 4 that publish() leaves out of the length.
    // The rest may come as two pieces, which have to be written in order.
    CrashLog::Span log = report.log;
    if (log.end > log.begin)
        log.end -= 4;
    m_log.pieces(log, &parts[2], &parts[3]);
}

QByteArray CrashHandler::encodeItems(const QHash<QString, ReportItem> &items)
{
    QByteArray buffer;
    QDataStream out(&buffer, QIODevice::WriteOnly);
    // CrashDetails::parse() reads with this same stream version; the two have to change together.
    out.setVersion(QDataStream::Qt_5_2);
    out << items;
    return buffer;
}

QByteArray CrashHandler::encodeReport(const QHash<QString, ReportItem> &items, const QString &log)
{
    QByteArray buffer = encodeItems(items);
    // Append puts the log behind the items; without it the stream would start at byte 0 again.
    QDataStream out(&buffer, QIODevice::WriteOnly | QIODevice::Append);
    out.setVersion(QDataStream::Qt_5_2);
    QString copy = log;
    if (copy.endsWith(QLatin1String("\r\n")))
        copy.chop(2);
    out << copy;
    return buffer;
}

// Fills the slot a crash is not reading, then makes it the one it reads: a writer that began
// before the freeze finishes in the other slot and beyond the frozen span of the ring. The log
// is a null text until its first line.
void CrashHandler::publish()
{
    const int next = 1 - m_published.load();
    Published &report = m_reports[next];
    const QByteArray &items = m_itemsBuffer[m_itemsCurrent];
    report.items = items.constData();
    report.itemsSize = size_t(items.size());
    const CrashLog::Span log = m_log.span();
    // This is the head QDataStream expects before a string: its size in bytes as a big-endian
    // number, or 0xFFFFFFFF for a null string. A line of 31 characters takes 62 bytes and gives
    // 58, stored as 00 00 00 3A.
    const quint32 length = m_log.isEmpty() ? 0xFFFFFFFFu : quint32(log.end - log.begin - 4);
    for (int i = 0; i < 4; ++i)
        report.logLength[i] = char(length >> (24 - 8 * i));
    report.log = log;
    // The switch comes last, when the slot is complete; any earlier and a crash could pick up a
    // half-filled description.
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
        // Other types, such as QtInfoMsg, are dropped. The rest go to the log alone, not on to an
        // earlier handler.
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
    // The caller's buffer must hold DescriptionSize bytes. A longer text is cut to leave room for
    // the closing zero.
    int i = 0;
    for (; i < DescriptionSize - 1 && source[i]; ++i)
        text[i] = source[i];
    text[i] = 0;
}

bool CrashHandler::exceptionFilter(quint32 code)
{
    // The range leaves out its neighbours 0xC000008C, array bounds, and 0xC0000094, integer
    // division by zero. So FPE_INTDIV passes the filter while FPE_FLTDIV, 0xC000008E, does not.
    const bool floatingPoint = (code >= 0xC000008D && code <= 0xC0000093) || code == 0xC00002B4
            || code == 0xC00002B5;
    return !floatingPoint;
}

quint32 CrashHandler::exceptionCode(int signal, int signalCode, bool belowStack)
{
    switch (signal) {
    case SIGSEGV:
        // A stack overflow arrives as an ordinary SIGSEGV; only the caller's belowStack tells it
        // from another bad access.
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
        // SIGFPE covers integer and floating-point faults alike, so its signal code decides in the
        // second switch. A signal or code without a match gives 0.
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
    // The name is built on the first call and kept; process 1234 gets one that ends in ".1234i".
    static const QString name = QStringLiteral("\\\\.\\pipe\\KavroCrashServer.%1i")
                                        .arg(QCoreApplication::applicationPid());
    return name;
}
