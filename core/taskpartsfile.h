#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "core/taskpart.h"

class StreamReader;

// The file beside the task file that names each download's part, or that it holds none;
// versions that know nothing of it read the task file alone. A record belongs to the task at
// its place in the task file, and only while that task has the key text and folder it was
// written with.
class TaskPartsFile
{
public:
    static const QString FileName;

    static QString pathBeside(const QString &taskFile);
    // Takes the file beside a task file that was moved along to its new place; one left at the
    // new place belongs to no task file there and gives way.
    static void followTaskFile(const QString &from, const QString &to);

    // A null part records that the download holds none.
    void add(int place, const QString &keyText, const QString &folder, const TaskPart &part);
    // Whether the file tells the task's part: by its record, or, written with this very task
    // file, by having none. False where the task keeps the rule of the time it spent.
    bool tells(int place, const QString &keyText, const QString &folder, TaskPart *part) const;

    // Writes the records beside the task file of these contents.
    bool write(const QString &path, const QByteArray &taskFile) const;
    // What write() puts in the file.
    QByteArray contents(const QByteArray &taskFile) const;
    // The file as read beside a task file of these contents: a missing file, or one that is not
    // whole, tells nothing.
    static TaskPartsFile read(const QString &path, const QByteArray &taskFile);
    static TaskPartsFile fromContents(const QByteArray &contents, const QByteArray &taskFile);

private:
    struct Record
    {
        QByteArray key;
        TaskPart part;
    };

    static QByteArray fingerprint(const QByteArray &bytes);
    static QByteArray keyOf(const QString &keyText, const QString &folder);
    bool readRecords(StreamReader &in, quint8 version, quint32 count, qint64 left);
    bool tellsByKey(const QByteArray &key, TaskPart *part) const;

    QHash<quint32, Record> m_records;
    // The place of each key's record, or -1 where several records have the key.
    QHash<QByteArray, qint64> m_places;
    // Written along with the task file it was read beside.
    bool m_whole = false;
};
