#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QDateTime;

#include "core/abstractprovider.h"

class PeerProcess;
class Task;
class VexoProvider;

// File transfers against the fake service: every file lives on the file server with id 11.
namespace TransferFixtures {

// Generous: a file sent a byte at a time takes seconds even on an idle machine.
constexpr int WaitMs = 60000;
constexpr qint32 ServerId = 11;

// Starts the service with a file server and points the settings at it; extra: more options.
bool startService(PeerProcess &peer, const QStringList &extra = {});
// Logs in with an account whose password is its login.
bool logIn(const QString &login);
// Both, as "free".
bool login(PeerProcess &peer, const QStringList &extra = {});
// Starts a file server of its own, misbehaving as `faults` say; returns its "host:port".
QString startFileServer(PeerProcess &peer, const QStringList &faults);
// Points server 11 of the logged-in list at "host:port".
void useFileServer(const QString &address);
// Where server 11 points now.
QString currentFileServer();

// Distinct contents for every seed below 256.
QByteArray pattern(qint64 size, int seed = 0);
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);
// Sets the file's modification time, as touch does.
bool setModified(const QString &path, const QDateTime &time);
// Renames a copy of the file over it, so that it holds the same bytes under a new inode and
// birth time, and, when keepTime, the file's modification time.
bool putCopyBack(const QString &path, bool keepTime);
// A fresh key for an upload of that file name and size on server 11, guarded by password when
// it is not empty.
QString newKey(const QString &fileName, qint64 size, const QString &password = {});
// A key for a new file of `size` bytes on server 11, parsed into the task (task id 1).
bool prepareTask(Task &task, qint64 size, const QString &name, const QString &password = {});
// Writes data into folder as a file of that name and uploads it to server 11 on a connection
// of its own; the file's key text, or an empty text when the upload failed.
QString uploadFile(const QString &folder,
                   const QString &name,
                   const QByteArray &data,
                   const QString &password = {});
// A second task for the file of `key`, as a download would have it.
void copyTask(const Task &key, Task &task);

// One operation on a fresh connection, run to its end.
struct Outcome
{
    bool ended = false;
    bool finished = false;
    bool dataSent = false;
    AbstractProvider::Error error = AbstractProvider::UnknownError;
};
Outcome run(VexoProvider &provider, const std::function<void()> &operation);
// An upload of the task's file on a fresh connection. It ends once the system has taken the
// last byte, and the server stores them a moment later: it finishes once the server holds all.
Outcome runUpload(VexoProvider &provider, const QString &source);
// The same, repeated while it fails (a retry as the transfer manager makes it).
Outcome runWithRetries(VexoProvider &provider, const std::function<void()> &operation, int tries);

} // namespace TransferFixtures
