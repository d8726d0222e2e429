/*
 * Fetches a newer program over the network, checks it and launches it. Control runs through run:
 * openTarget makes room for the file beside the executable, fetchVerified downloads the program
 * and then its signature, and start launches the result with the old program's path as argument.
 * The file is written to disk before it is verified, so a failure after openTarget ends in fail,
 * which deletes it. Each download blocks in a local event loop, which keeps the splash screen's
 * progress alive. The free space query is shared by all instances.
 */
#include "app/selfupdate.h"

#include <memory>

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QUrl>

#include "app/updatesignature.h"
#include "core/tools.h"
#include "dialogs/splashscreen.h"
#include "platform/desktopservices.h"
#include "platform/messages.h"

namespace {

SelfUpdate::FreeSpaceQuery &freeSpaceQuery()
{
    // A function-local static returned by reference, so that setFreeSpaceQuery can replace the
    // query for every caller; it starts empty, which means asking the disk.
    static SelfUpdate::FreeSpaceQuery query;
    return query;
}

QByteArray versionText(float version)
{
    // Six significant digits hide the float's rounding error: 1.1f widens to about 1.10000002 and
    // still prints as 1.1.
    return QString::number(version, 'g', 6).toLatin1();
}

} // namespace

SelfUpdate::SelfUpdate(SplashScreen &splash, const QString &programPath)
    : m_splash(splash)
    , m_programPath(programPath)
    , m_folder(Tools::normalizeDir(QFileInfo(programPath).absolutePath()))
{
}

// The key is tested first: without one no download could be verified, whatever the folder allows.
bool SelfUpdate::isPossible(float version) const
{
    if (!UpdateSignature::hasTrustedKey()) {
        qInfo("Kavro %s is available; this build does not update itself",
              versionText(version).constData());
        return false;
    }
    if (!QFileInfo(m_folder).isWritable()) {
        qInfo("Kavro %s is available; the program folder %s is not writable",
              versionText(version).constData(),
              qPrintable(m_folder));
        return false;
    }
    return true;
}

QString SelfUpdate::targetName(float version)
{
    return QStringLiteral("Kavro_new-v%1.exe").arg(QString::fromLatin1(versionText(version)));
}

// A target that cannot be opened is only logged, as nothing has been fetched yet. The splash
// screen is hidden before fail opens its message.
bool SelfUpdate::run(float version)
{
    if (!m_splash.isVisible())
        m_splash.show();
    m_splash.setMessage(SplashScreen::tr("New version is available!"));
    QFile target(m_folder + targetName(version));
    if (!openTarget(target)) {
        m_splash.hide();
        return false;
    }
    const bool verified = fetchVerified(target);
    m_splash.hide();
    if (!verified) {
        fail(target.fileName(),
             tr("The new version of Kavro could not be downloaded or verified."));
        return false;
    }
    return start(target.fileName());
}

// An earlier download of the same version is kept aside, not overwritten.
bool SelfUpdate::openTarget(QFile &target) const
{
    const QString path = target.fileName();
    if (QFile::exists(path)) {
        // QFile::rename does not overwrite, so an older _old file has to go first; one earlier
        // download is kept at most.
        QFile::remove(path + QLatin1String("_old"));
        QFile::rename(path, path + QLatin1String("_old"));
    }
    if (target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    qWarning("Update: cannot write %s", qPrintable(path));
    return false;
}

bool SelfUpdate::fetchVerified(QFile &target) const
{
    const bool downloaded
            = download(QStringLiteral("/updates/Kavro.exe"), target, MaxProgramBytes, true);
    // Closing flushes the buffered bytes, and reopening for reading below starts at the first
    // byte, so the check covers what is on disk. The signature is requested only after the program
    // has arrived in full.
    target.close();
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    if (!downloaded
        || !download(QStringLiteral("/updates/Kavro.exe.sig"), signature, MaxSignatureBytes, false))
        return false;
    if (!target.open(QIODevice::ReadOnly))
        return false;
    const bool verified = UpdateSignature::verify(target, signature.data());
    target.close();
    if (!verified)
        qWarning("Update: %s is not signed with the trusted key", qPrintable(target.fileName()));
    return verified;
}

// Qt 5 follows no redirect: a redirect's body ends with its status, never taken for the file.
// A body beyond limit, or one that would leave less than KeptFreeBytes on the program's disk,
// is aborted: the download fails.
bool SelfUpdate::download(const QString &path, QIODevice &sink, qint64 limit, bool onDisk) const
{
    // Tested before the request, so that a disk already short of space costs no traffic; the
    // signature goes to memory and skips the test.
    if (onDisk && !leavesRoom(0)) {
        qWarning("Update: too little free space in %s", qPrintable(m_folder));
        return false;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + Tools::webHost() + path));
    request.setTransferTimeout(TransferTimeoutMs);
    // Declared after network, so it is destroyed first: the manager owns its replies as their
    // parent and would otherwise delete this one before the pointer does.
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    qint64 total = 0;
    bool written = true;
    const auto store = [&] {
        if (!written)
            return;
        // Reads at most one byte past the limit, which is enough to notice an oversized body: with
        // a limit of 65536 and 65536 bytes stored, one more byte makes total 65537 and the
        // transfer is aborted.
        const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), limit + 1 - total));
        total += piece.size();
        written = total <= limit && (!onDisk || leavesRoom(piece.size()))
                && sink.write(piece) == piece.size();
        if (!written)
            reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QIODevice::readyRead, &loop, store);
    QObject::connect(reply.get(),
                     &QNetworkReply::downloadProgress,
                     &m_splash,
                     &SplashScreen::downloadingUpdate);
    // A reply that has already finished would not emit finished again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    // Takes the bytes still buffered when the reply finished; after a failed write it does
    // nothing.
    store();
    // Without any response the attribute is missing and the code reads 0.
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && code == 200 && written;
    if (!ok)
        qWarning("Update: GET %s failed: %d %s%s",
                 qPrintable(path),
                 code,
                 qPrintable(reply->errorString()),
                 written ? "" : " (too large, or too little free space)");
    return ok;
}

// A disk whose free space cannot be told is not held against the update.
bool SelfUpdate::leavesRoom(qint64 bytes) const
{
    // With 70 MiB available a piece of 6 MiB just passes, since 64 MiB remain; one byte more
    // fails.
    const qint64 available = freeSpaceQuery() ? freeSpaceQuery()(m_folder)
                                              : QStorageInfo(m_folder).bytesAvailable();
    return available < 0 || available - bytes >= KeptFreeBytes;
}

void SelfUpdate::setFreeSpaceQuery(const FreeSpaceQuery &query)
{
    freeSpaceQuery() = query;
}

bool SelfUpdate::start(const QString &path) const
{
    // A file created by QFile has no execute permission on Unix, so it is added to the permissions
    // already there.
    const QFile::Permissions executable
            = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(path, QFile::permissions(path) | executable);
    QString error;
    const QStringList arguments{QStringLiteral("update"), m_programPath};
    if (DesktopServices::current()->startDetached(path, arguments, &error))
        return true;
    fail(path, tr("The new version of Kavro could not be started: %1").arg(error));
    return false;
}

// Works on the path alone, so callers close the file before they get here.
void SelfUpdate::fail(const QString &path, const QString &text)
{
    QFile::remove(path);
    Messages::current()->show(Messages::Critical, tr("Kavro"), text);
}
