/*
 * Turns dropped or chosen local files into upload tasks. Both ways in meet in uploadFiles, which
 * checks the upload right and hands the paths one by one to uploadFile. There a file passes the
 * size limit, gets a server and a key, and only then becomes a registered task that is announced,
 * started or queued, and recorded in a receipt. The key must come first: makeUploadKey fills the
 * task's hashcode and deletion key, which the announcement and the receipt read back.
 */
#include "app/uploadintake.h"

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include "app/kavrotexts.h"
#include "app/taskintake.h"
#include "core/filepasswords.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/kavrohostclient.h"
#include "core/kavrohostpacket.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/uploadfilechooser.h"
#include "platform/messages.h"
#include "widgets/mylistwidget.h"

namespace {

// Hashcode::generate reads exactly nine digits out of the server's file name.
constexpr int ServerNameDigits = 9;
constexpr int MaxReceiptCopies = 10000;

} // namespace

UploadIntake::UploadIntake(QWidget *window, const Ui::KavroClass &form)
    : QObject(window)
    , m_window(window)
    , m_form(form)
{
}

// A folder also "exists": only regular files become uploads.
void UploadIntake::uploadDropped(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.append(url.toLocalFile());
    }
    QString password = FilePasswords::defaultPassword();
    // An empty list makes uploadFiles open the chooser, so a drop without a regular local file has
    // to end here.
    if (!files.isEmpty())
        uploadFiles(files, password);
}

void UploadIntake::chooseAndUpload()
{
    QString password = FilePasswords::defaultPassword();
    if (sessionRecord.hasRight(RightsFlag::CanUpload))
        uploadFiles(QStringList(), password);
}

void UploadIntake::uploadFiles(QStringList files, QString &password)
{
    if (!sessionRecord.hasRight(RightsFlag::CanUpload))
        return;
    if (files.isEmpty()) {
        const QString start
                = Tools::store()->value(Key::MainUploadLastDir, QDir::homePath()).toString();
        files = selectUploadFiles(
                m_window, KavroTexts::tr("Select file to upload"), start, password);
        if (files.isEmpty())
            return;
    }
    FileServerList::instance()->refreshSpace();
    Tasks *tasks = Tasks::instance();
    // Saving and sorting stay off for the whole batch, since registerTask puts back the suspended
    // state it finds. Rows therefore keep their places while they are added, and one save at the
    // end covers all files.
    tasks->setSaveSuspended(true);
    m_form.UploadList->setSortingEnabled(false);
    for (const QString &path : files)
        uploadFile(path, password);
    m_form.UploadList->setSortingEnabled(true);
    tasks->setSaveSuspended(false);
    tasks->Save(false);
}

void UploadIntake::uploadFile(const QString &path, const QString &password)
{
    const QFileInfo info(path);
    qint64 size = info.size();
    // For a link the size comes from the opened file, whose data is what gets uploaded; if it
    // cannot be opened, the first size stands.
    if (info.isSymLink()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            size = file.size();
    }
    // The limit itself is already too big: with a maximum of 1000 bytes, 999 pass and 1000 are
    // refused. As unsigned, a negative size becomes huge and is refused as well.
    if (quint64(size) >= quint64(sessionRecord.maxUploadSize)) {
        Messages::current()->show(Messages::Warning,
                                  KavroTexts::tr("File is too big!"),
                                  KavroTexts::tr("\"%1\" size is %2. Maximum file size is %3!")
                                          .arg(info.fileName(),
                                               Tools::formatSize(size),
                                               Tools::formatSize(sessionRecord.maxUploadSize)));
        return;
    }
    Tools::store()->setValue(Key::MainUploadLastDir, info.absolutePath());
    auto *task = new Task(m_window);
    const FileServerEntry entry = FileServerList::instance()->choose(size);
    // No server and no key both end as an empty path, and so in the same warning. The task is not
    // registered yet at that point, so deleting it is enough.
    const QString serverPath = entry.address.isEmpty()
            ? QString()
            : makeUploadKey(task, info, size, entry.id, password);
    if (serverPath.isEmpty()) {
        Messages::current()->show(
                Messages::Warning,
                KavroTexts::tr("Cannot upload."),
                KavroTexts::tr("Cannot upload this file right now. Please try again later."));
        delete task;
        return;
    }
    task->setFolder(QFileInfo(path).path());
    task->setUpload(true);
    TaskIntake::registerTask(task, m_form.UploadList, Tools::fileIcon(path, false));
    announceUpload(task, serverPath, password);
    // The start waits for the next pass of the event loop, so the receipt is written before the
    // transfer begins.
    TaskIntake::startOrQueue(task, Tasks::instance()->countRunning(false) > 0);
    writeReceipt(info.fileName(), password, task);
}

// The server's free space is taken at once, so that the next files of a batch see it gone.
// Returns the file's path on the server, empty when its key could not be made.
QString UploadIntake::makeUploadKey(
        Task *task, const QFileInfo &info, qint64 size, qint32 serverId, const QString &password)
{
    // The entry that uploadFile holds is a copy; the space has to be taken from the listed one,
    // found by its id.
    if (FileServerEntry *listed = FileServerList::instance()->find(serverId))
        listed->freeSpace -= size;
    QString name = Tools::randomLetters();
    // Each digit goes in at a random place, so the name grows by nine characters. The upper bound
    // of randomInt has to be exclusive: '0' + 9 is '9', but '0' + 10 would be ':'.
    for (int i = 0; i < ServerNameDigits; ++i)
        name.insert(Tools::randomInt(0, name.size()),
                    QChar(QLatin1Char('0').unicode() + Tools::randomInt(0, 10)));
    const QString deletionKey = QUuid::createUuid().toString(QUuid::Id128);
    Hashcode *hashcode = task->hashcode();
    hashcode->setFileName(info.fileName());
    hashcode->setSize(size);
    hashcode->setPath(name + QStringLiteral(".bin"));
    hashcode->setServerId(serverId);
    hashcode->setHashModifier(Tools::randomInt(0, std::numeric_limits<int>::max()));
    hashcode->setPassword(password);
    // Generating needs all the fields above; parsing the result back proves that the code can be
    // read again.
    if (!hashcode->parse(hashcode->generate()))
        return QString();
    // The task's password is the deletion key, while the file's own password sits in the hashcode.
    task->setPassword(deletionKey);
    return name + QStringLiteral(".bin");
}

// Every account announces its uploads; the anonymous one has no password to lock the key with.
void UploadIntake::announceUpload(const Task *task,
                                  const QString &serverPath,
                                  const QString &password)
{
    const Hashcode *hashcode = task->hashcode();
    QByteArray key;
    if (!sessionRecord.hasFlag(AccountFlag::Anonymous))
        key = Tools::encryptWithPassword(hashcode->toString().toLatin1(), UserAuth().password());
    KavroHostPacket packet(HostCommand::RegisterUpload);
    // The order of the fields is the packet's layout, so a new or moved field changes what the
    // server reads after it.
    packet << hashcode->serverId() << serverPath << key << password << task->password();
    KavroHostClient::instance()->Request(m_window, packet);
}

void UploadIntake::writeReceipt(const QString &fileName, const QString &password, const Task *task)
{
    const QString fallback = Tools::normalizeDir(Tools::defaultUploadsFolder());
    const QString folder = Tools::normalizeDir(
            Tools::store()->value(Key::MainUploadsFolder, fallback).toString());
    QDir().mkpath(folder);
    QFile file;
    // Without a receipt the upload still goes on, as the task has been started or queued by now.
    if (!openNewReceipt(file, folder + Tools::sanitizeFileName(fileName)))
        return;
    const Hashcode *hashcode = task->hashcode();
    QTextStream out(&file);
    // Linux's own encoding, also in a session of the C locale.
    out.setCodec("UTF-8");
    // A single arg call fills all five places in one pass, so a "%2" inside a file name or
    // password stays as it is.
    out << KavroTexts::tr("File name: %1\r\nFile size: %2\r\nPassword to file: %3\r\nDelete key: "
                          "%4\r\nHashcode: %5\r\n")
                    .arg(fileName,
                         Tools::formatSize(hashcode->size()),
                         password,
                         task->password(),
                         wrapHashcodeText(hashcode->toString()));
}

// A receipt holds the only copy of a file's password and delete key: never overwritten, and
// readable by the user alone.
bool UploadIntake::openNewReceipt(QFile &file, const QString &base)
{
    // The names tried for base "a" are "a.txt", "a (2).txt" and so on up to "a (9999).txt".
    for (int copy = 1; copy < MaxReceiptCopies; ++copy) {
        file.setFileName(copy == 1 ? base + QStringLiteral(".txt")
                                   : QStringLiteral("%1 (%2).txt").arg(base).arg(copy));
        // NewOnly makes the test for an existing file and the creation one step, so no other
        // program can slip a file in between.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Set while the file is still empty, before any secret is written to it.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return true;
        }
        // A file that exists means the name is taken, so the next number is tried; otherwise the
        // folder refuses new files and no number would help.
        if (!file.exists())
            return false;
    }
    return false;
}
