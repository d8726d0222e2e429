/*
 * Hands each request to Qt or, for showing an item, to the file manager over D-Bus. The operations
 * are independent and share only the connection name, which showItem alone uses. A detached start
 * is preceded by an executable check that supplies the error text, and a failed show falls back to
 * opening the item's folder.
 */
#include "platform/systemdesktopservices.h"

#include <cerrno>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

SystemDesktopServices::SystemDesktopServices(const QString &busName)
    : m_busName(busName)
{
}

bool SystemDesktopServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

// A detached start only learns that the child failed, not why, so the reasons the system
// would give for exec are looked up first.
static bool checkExecutable(const QString &program, QString *errorText)
{
    // A name with a slash is taken as a path; a bare one is searched for in PATH, so "ls" may
    // become "/usr/bin/ls".
    const QString path = program.contains(QLatin1Char('/'))
            ? program
            : QStandardPaths::findExecutable(program);
    // Stays in force when the search finds nothing; otherwise errno from access replaces it, for
    // example EACCES for a file without execute permission.
    int error = ENOENT;
    if (!path.isEmpty()) {
        if (::access(QFile::encodeName(path).constData(), X_OK) == 0)
            return true;
        error = errno;
    }
    if (errorText)
        *errorText = qt_error_string(error);
    return false;
}

bool SystemDesktopServices::startDetached(const QString &program,
                                          const QStringList &arguments,
                                          QString *errorText)
{
    if (!checkExecutable(program, errorText))
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    if (errorText)
        *errorText = process.errorString();
    return false;
}

bool SystemDesktopServices::moveToTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}

bool SystemDesktopServices::showItem(const QString &path)
{
    QDBusMessage call
            = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                             QStringLiteral("/org/freedesktop/FileManager1"),
                                             QStringLiteral("org.freedesktop.FileManager1"),
                                             QStringLiteral("ShowItems"));
    // A URI proper: the decoded form would hand the file manager raw spaces and non-ASCII bytes.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusConnection bus
            = m_busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busName);
    // Blocks for at most five seconds; a timeout comes back as an error message and so reaches the
    // fallback too.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qDebug("No file manager showed %s: %s",
           qUtf8Printable(path),
           qUtf8Printable(reply.errorMessage()));
    // For "/home/u/a.txt" this opens "/home/u", and the result then speaks for the folder, not the
    // item.
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
