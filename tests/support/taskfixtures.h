#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class MyListWidget;
class QObject;
class Task;

namespace TaskFixtures {

// One record of the task file, as the test writes it.
struct StoredTask
{
    QString hashcode;
    bool upload = false;
    QString folder;
    qint32 status = 6;
    double activeTime = 0;
    QString password;
    QDateTime completedAt;
};

// One record of the file of parts beside the task file, as the format lays it out.
struct StoredPart
{
    quint32 place = 0;
    // The digest of the task's key text and folder (partKey).
    QByteArray key;
    // Version 2 only: 0 no part, 1 known by its identity alone, 2 with the sample's digest.
    quint8 kind = 2;
    // Device, inode, birth time, size, modification time (eight bytes each) and a byte that
    // says whether it was taken while written.
    QByteArray identity = QByteArray(41, '\0');
    // Version 2 only: the digest of the part's first and last 64 KiB.
    QByteArray sample = QByteArray(20, '\0');
};

// A server list with the servers 7 and 9, so that generated key texts parse.
QByteArray serverBlob();
// A fresh key text for a file of that name and size on server 7, locked when a password is given.
QString keyText(const QString &fileName, qint64 size, const QString &password = QString());
// The bytes of a task file of a version (0 to 4) by the format's own rules.
QByteArray taskFile(int version, const QList<StoredTask> &records);
// A version-4 record whose completion time is written field by field as stream version 13 lays
// out a date-time: Julian day, milliseconds since midnight, spec byte.
QByteArray recordWithCompletion(const QString &keyText,
                                qint64 julianDay,
                                quint32 msecs,
                                qint8 spec);
QString taskFilePath();
void writeTaskFile(const QByteArray &bytes);
QByteArray readTaskFile();
// The records of a version-4 file, read by the format's rules.
QList<StoredTask> storedTasks(const QByteArray &bytes);

// The key of a record of the file of parts.
QByteArray partKey(const QString &keyText, const QString &folder);
// The bytes of a file of parts of a version (1 or 2) written beside that task file, by the
// format's own rules.
QByteArray partsFile(int version, const QByteArray &taskFile, const QList<StoredPart> &records);
// The records of a version-2 file of parts, read by the format's rules.
QList<StoredPart> storedParts(const QByteArray &bytes);

// The main window's four lists, registered with the task collection once.
QList<MyListWidget *> &lists();
void registerLists();
// The parent of the tasks the fixtures make, standing in for the main window.
QObject *owner();
// Removes every task, without saving.
void clearTasks();
// The collection as the program starts again: written as the window's close writes it, emptied,
// and read back from the file; what happens while the program is closed comes in between.
void restartTasks(const std::function<void()> &whileClosed = {});
// The file beside the task file that names the downloads' parts.
QString partsFilePath();
// A task registered as the intake does it: saving suspended, row first, then a save.
Task *addTask(const QString &fileName, qint64 size, bool upload, int status);
Task *addKeyTask(const QString &key, bool upload, int status);

} // namespace TaskFixtures
