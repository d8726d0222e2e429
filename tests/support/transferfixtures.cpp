/*
 * Runs real transfers against a fake service on loopback and turns the provider's signals into an
 * Outcome that a test can check. startService has to come before logIn, as it writes the hosts and
 * ports to the settings. Keys from newKey name server 11; prepareTask parses them into a task, and
 * a provider for that task goes through run, which makes one connection and waits for its end.
 * runUpload and runWithRetries build on run.
 */
#include "transferfixtures.h"

#include <cstdio>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "core/constants.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/kavrohostclient.h"
#include "core/messagewrapping.h"
#include "core/task.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "core/vexoprovider.h"
#include "peerprocess.h"

namespace TransferFixtures {

namespace {
QStringList fileServerOptions(const QString &host)
{
    // Port 0 leaves the choice of a free port to the system, so services can run side by side. The
    // callers read the chosen port from the service's output.
    return {"--login-ports",
            "0",
            "--file-server-port",
            "0",
            "--file-server",
            QStringLiteral("%1:%2:100000000").arg(ServerId).arg(host)};
}
} // namespace

bool startService(PeerProcess &peer, const QStringList &extra)
{
    if (!peer.start(fileServerOptions(PeerProcess::uniqueLoopback()) + extra))
        return false;
    const QString port = peer.waitFor("file-server-port ");
    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Connection/LoginHost", peer.address());
    settings->setValue("Connection/LSPort", peer.port(0));
    // Takes what follows the first space: "file-server-port 40123" gives 40123. When no such line
    // came, 0 is stored and the function returns false.
    settings->setValue("Connection/FSPort", port.section(' ', 1).toInt());
    return !port.isEmpty();
}

bool logIn(const QString &login)
{
    UserAuth auth(login, login);
    auth.setSilent(true);
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    // The status may already have been emitted inside Login(). Waiting then would look for a
    // second signal and run into the timeout, so the spy is checked first.
    if (spy.isEmpty() && !spy.wait(WaitMs))
        return false;
    return spy.at(0).at(0).value<KavroHostClient::LoginStatus>() == KavroHostClient::LoggedIn;
}

bool login(PeerProcess &peer, const QStringList &extra)
{
    return startService(peer, extra) && logIn("free");
}

// Leaves the settings alone, so transfers reach this server only after its address is given to
// useFileServer. The text is empty when the process did not start or named no port.
QString startFileServer(PeerProcess &peer, const QStringList &faults)
{
    const QString host = PeerProcess::uniqueLoopback();
    if (!peer.start(fileServerOptions(host) + faults))
        return QString();
    const QString port = peer.waitFor("file-server-port ").section(' ', 1);
    return port.isEmpty() ? QString() : host + ':' + port;
}

void useFileServer(const QString &address)
{
    // Needs a server list that already holds server 11, which the lookup takes for granted.
    FileServerList::instance()->find(ServerId)->address = wrapMessage(address.toUtf8());
}

QString currentFileServer()
{
    return QString::fromUtf8(unwrapMessage(FileServerList::instance()->find(ServerId)->address));
}

QByteArray pattern(qint64 size, int seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    // The i / 7 term stops the bytes from repeating every 256: byte 256 would equal byte 0, but
    // with it they are 36 and 0 for seed 0. The sequence repeats after 896 bytes, so blocks
    // swapped within that distance show up in a comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((quint32(i) * 131 + quint32(i) / 7 + quint32(seed)) & 0xff);
    return data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // ReadWrite keeps the contents; WriteOnly alone would truncate the file.
    return file.open(QIODevice::ReadWrite)
            && file.setFileTime(time, QFileDevice::FileModificationTime);
}

bool putCopyBack(const QString &path, bool keepTime)
{
    const QString copy = path + QStringLiteral(".copy");
    // The time is read before copying, because the copy gets a new one. ::rename is used since it
    // replaces an existing file, which QFile::rename refuses to do. The original exists until
    // then, so the copy cannot have been given its inode.
    const QDateTime modified = QFileInfo(path).lastModified();
    return QFile::copy(path, copy) && (!keepTime || setModified(copy, modified))
            && ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData())
            == 0;
}

QString newKey(const QString &fileName, qint64 size, const QString &password)
{
    // Numbers the paths, so that two uploads of the same name and size do not land on the same
    // remote file. The first is KavroUploads/f123456781.
    static int serial = 0;
    Hashcode key;
    key.setServerId(ServerId);
    key.setFileName(fileName);
    key.setPath(QStringLiteral("KavroUploads/f%1").arg(123456780 + ++serial));
    key.setSize(size);
    key.setHashModifier(4711);
    if (!password.isEmpty())
        key.setPassword(password);
    return key.generate();
}

bool prepareTask(Task &task, qint64 size, const QString &name, const QString &password)
{
    const QString text = newKey(name, size, password);
    task.setId(1);
    return !text.isEmpty() && task.hashcode()->parse(text);
}

QString uploadFile(const QString &folder,
                   const QString &name,
                   const QByteArray &data,
                   const QString &password)
{
    const QString source = QDir(folder).filePath(name);
    // Declared before the provider that points at it, and so destroyed after it.
    Task upload;
    if (!writeFile(source, data) || !prepareTask(upload, data.size(), name, password))
        return QString();
    VexoProvider provider(&upload, true);
    if (!runUpload(provider, source).finished)
        return QString();
    return upload.hashcode()->toString();
}

void copyTask(const Task &key, Task &task)
{
    // Going through the key text gives the second task a key of its own, parsed afresh. Id 2 keeps
    // it apart from the id 1 that prepareTask sets.
    task.hashcode()->parse(key.hashcode()->toString());
    task.setId(2);
}

Outcome run(VexoProvider &provider, const std::function<void()> &operation)
{
    // The spies exist before start(), so even a signal emitted at once is caught. On a timeout
    // ended and finished stay false and error keeps UnknownError.
    QSignalSpy finished(&provider, &AbstractProvider::finished);
    QSignalSpy failed(&provider, &AbstractProvider::error);
    const QMetaObject::Connection c
            = QObject::connect(&provider, &AbstractProvider::connected, operation);
    provider.start();
    Outcome outcome;
    outcome.ended
            = QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, WaitMs);
    // The operation may refer to locals of the caller, as in runUpload, so it must not stay
    // connected once this returns.
    QObject::disconnect(c);
    outcome.finished = !finished.isEmpty();
    outcome.dataSent = outcome.finished && finished.first().first().toBool();
    if (!failed.isEmpty())
        outcome.error = failed.first().first().value<AbstractProvider::Error>();
    return outcome;
}

Outcome runUpload(VexoProvider &provider, const QString &source)
{
    const Hashcode *key = provider.task()->hashcode();
    const QString remote = key->path();
    Outcome outcome = run(provider, [&] { provider.UploadFile(source, remote); });
    // The stored size is padded up to the next full unit, and a size that is already a multiple
    // gains a whole one. With a unit of 16, for example, 100 bytes become 112 and 96 also become
    // 112.
    const qint64 stored = qint64(key->size()) + Transfer::PaddingUnit
            - qint64(key->size()) % Transfer::PaddingUnit;
    const auto holdsAll = [&] {
        return run(provider, [&] { provider.GetFileInfo(remote); }).finished
                && provider.fileInfo().value(0) >= stored;
    };
    // Asks again on a new connection until the size is reached; a failed upload is not asked
    // about. If the server never gets there, finished turns false while ended stays true.
    outcome.finished = outcome.finished && QTest::qWaitFor(holdsAll, WaitMs);
    return outcome;
}

Outcome runWithRetries(VexoProvider &provider, const std::function<void()> &operation, int tries)
{
    Outcome outcome;
    // Gives the outcome of the last try, on the same provider each time. With no tries at all the
    // default Outcome comes back, which counts as not finished.
    for (int i = 0; i < tries && !outcome.finished; ++i)
        outcome = run(provider, operation);
    return outcome;
}

} // namespace TransferFixtures
