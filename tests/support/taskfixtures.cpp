/*
 * Writes and reads the task file and the parts file field by field, apart from the program's own
 * storage code, and drives the process-wide task collection through adding, clearing and
 * restarting tasks. The byte builders touch no shared state except the serial number in keyText.
 * The task helpers share Tasks::instance(), the lists of lists() and the parent from owner(). Call
 * registerLists before adding a task, because addKeyTask takes the list for its row from lists()
 * by index.
 */
#include "taskfixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "unusedaddress.h"
#include "widgets/mylistwidget.h"

namespace TaskFixtures {

QByteArray serverBlob()
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint8(1);
    for (const qint32 id : {7, 9}) {
        out << id << wrapMessage(UnusedAddress::Server) << wrapMessage("/srv/") << true << true
            << qint32(0) << qint32(0) << qint64(1 << 30);
    }
    return blob;
}

QString keyText(const QString &fileName, qint64 size, const QString &password)
{
    // The serial number goes into the path, so two keys for the same name and size still differ.
    // The first path is files/100000001.
    static int serial = 100000000;
    Hashcode hashcode;
    hashcode.setServerId(7);
    hashcode.setFileName(fileName);
    hashcode.setSize(size);
    hashcode.setPath(QStringLiteral("files/%1").arg(++serial));
    hashcode.setHashModifier(5);
    if (!password.isEmpty())
        hashcode.setPassword(password);
    return hashcode.generate();
}

QByteArray taskFile(int version, const QList<StoredTask> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version decides how completedAt is laid out: Qt 4.5 writes the Julian day in four
    // bytes, Qt 5.0 in eight, so a version-3 time takes 9 bytes and a version-4 time 13.
    out.setVersion(version >= 4 ? QDataStream::Qt_5_0 : QDataStream::Qt_4_5);
    // Version 0 has no version byte: the file starts straight with its first record.
    if (version != 0)
        out << quint8(version);
    for (const StoredTask &r : records) {
        out << r.hashcode << r.upload << r.folder << r.status << r.activeTime;
        // The password is in version 0, absent from version 1 and back from version 2 on, so this
        // cannot be a plain "at least" test.
        if (version == 0 || version >= 2)
            out << r.password;
        if (version >= 3)
            out << r.completedAt;
    }
    return bytes;
}

// Gives the bare record without a version byte, so the caller has to put one in front to make a
// file of it. Raw numbers allow combinations of day, time and spec that a QDateTime would not
// write.
QByteArray recordWithCompletion(const QString &keyText, qint64 julianDay, quint32 msecs, qint8 spec)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << keyText << false << QStringLiteral("/data") << qint32(6) << 0.0 << QString() << julianDay
        << msecs << spec;
    return bytes;
}

QString taskFilePath()
{
    return Tools::dataFilePath(QStringLiteral("tasks.bin"));
}

QString partsFilePath()
{
    return QFileInfo(taskFilePath()).dir().filePath(QStringLiteral("tasks.parts"));
}

void writeTaskFile(const QByteArray &bytes)
{
    // Opening a file does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(taskFilePath()).absolutePath());
    QFile file(taskFilePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray readTaskFile()
{
    QFile file(taskFilePath());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QList<StoredTask> storedTasks(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_0);
    // The version byte is only stepped over: the fields below are read in the version-4 layout
    // whatever it says.
    quint8 version = 0;
    in >> version;
    QList<StoredTask> records;
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        StoredTask r;
        in >> r.hashcode >> r.upload >> r.folder >> r.status >> r.activeTime >> r.password
                >> r.completedAt;
        records.append(r);
    }
    return records;
}

QByteArray partKey(const QString &keyText, const QString &folder)
{
    // The zero byte keeps the two texts apart: without it, key "ab" with folder "c" would give the
    // same digest as "a" with "bc". The result is the 20 raw bytes, not hex text.
    return QCryptographicHash::hash(keyText.toUtf8() + '\0' + folder.toUtf8(),
                                    QCryptographicHash::Sha1);
}

QByteArray partsFile(int version, const QByteArray &taskFile, const QList<StoredPart> &records)
{
    QByteArray bytes;
    // No stream version is set because only fixed-width integers go through the operators, and
    // those look the same in each version. Byte arrays are written raw, since << would put a
    // four-byte length before them. A record thus takes 4 + 20 + 41 = 65 bytes in version 1 and 86
    // in version 2, provided key, identity and sample have their full lengths.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.writeRawData("KVPT", 4);
    out << quint8(version);
    // Ties the parts to one exact task file: a single changed byte there gives another digest.
    const QByteArray digest = QCryptographicHash::hash(taskFile, QCryptographicHash::Sha1);
    out.writeRawData(digest.constData(), digest.size());
    out << quint32(records.size());
    for (const StoredPart &record : records) {
        out << record.place;
        out.writeRawData(record.key.constData(), record.key.size());
        if (version >= 2)
            out << record.kind;
        out.writeRawData(record.identity.constData(), record.identity.size());
        if (version >= 2)
            out.writeRawData(record.sample.constData(), record.sample.size());
    }
    return bytes;
}

QList<StoredPart> storedParts(const QByteArray &bytes)
{
    constexpr int Header = 4 + 1 + 20 + 4;
    constexpr int Record = 4 + 20 + 1 + 41 + 20;
    QList<StoredPart> records;
    // Walks by size alone and does not look at the magic, version, digest or count in the header.
    // With a header of 29 bytes and records of 86, a file of 201 bytes gives two records; a
    // shorter rest at the end is left out.
    for (int at = Header; at + Record <= bytes.size(); at += Record) {
        StoredPart record;
        QDataStream(bytes.mid(at, 4)) >> record.place;
        record.key = bytes.mid(at + 4, 20);
        record.kind = quint8(bytes.at(at + 24));
        record.identity = bytes.mid(at + 25, 41);
        record.sample = bytes.mid(at + 66, 20);
        records.append(record);
    }
    return records;
}

QList<MyListWidget *> &lists()
{
    static QList<MyListWidget *> all;
    return all;
}

void registerLists()
{
    // A second call would otherwise append four more lists and register them as well.
    if (!lists().isEmpty())
        return;
    for (int i = 0; i < 4; ++i) {
        auto *list = new MyListWidget;
        list->setColumnCount(7);
        lists().append(list);
        Tasks::instance()->addListWidget(list);
    }
}

void clearTasks()
{
    Tasks *tasks = Tasks::instance();
    // Saving stays suspended until all is empty, so that the removals do not write a shrinking
    // collection over the task file.
    tasks->setSaveSuspended(true);
    for (Task *task : tasks->tasks()) {
        task->DeleteWholeRow(Task::BothRows, false);
        tasks->removeTask(task, false);
    }
    for (MyListWidget *list : lists())
        list->clear();
    tasks->setSaveSuspended(false);
}

void restartTasks(const std::function<void()> &whileClosed)
{
    Tasks *tasks = Tasks::instance();
    tasks->Save(true);
    clearTasks();
    // Deletions that the clearing deferred run now, so that no old task is left when whileClosed
    // runs or the file is loaded. Since whileClosed comes after the save and before the load, it
    // can replace the file with writeTaskFile and have its version read back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (whileClosed)
        whileClosed();
    tasks->Load(owner());
    QCoreApplication::processEvents();
}

QObject *owner()
{
    static QObject window;
    return &window;
}

Task *addTask(const QString &fileName, qint64 size, bool upload, int status)
{
    return addKeyTask(keyText(fileName, size), upload, status);
}

Task *addKeyTask(const QString &key, bool upload, int status)
{
    Tasks *tasks = Tasks::instance();
    auto *task = new Task(owner());
    task->hashcode()->parse(key);
    task->setUpload(upload);
    task->setFolder(QDir::tempPath());
    // Saving is held back until the task has its row and status, so that the save below writes the
    // finished task and not a half-built one.
    tasks->setSaveSuspended(true);
    tasks->addTask(task);
    task->PrepareRow(lists().at(upload ? Tasks::UploadList : Tasks::DownloadList), Task::ActiveRow);
    task->setStatus(Task::TaskStatus(status), true);
    tasks->setSaveSuspended(false);
    tasks->Save(false);
    return task;
}

} // namespace TaskFixtures
