#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "core/fileidentity.h"

// The file beside the task file that names each download's part by its identity; versions that
// know nothing of it read the task file alone. A record belongs to the task at its place in the
// task file, and only while that task has the key text and folder it was written with.
class TaskPartsFile
{
public:
    static const QString FileName;

    static QString pathBeside(const QString &taskFile);
    // Takes the file beside a task file that was moved along to its new place; one left at the
    // new place belongs to no task file there and gives way.
    static void followTaskFile(const QString &from, const QString &to);

    void add(int place, const QString &keyText, const QString &folder, const FileIdentity &part);
    // Whether the file tells the task's part: by its record, or, written with this very task
    // file, by having none. False where the task keeps the rule of the time it spent.
    bool tells(int place, const QString &keyText, const QString &folder, FileIdentity *part) const;

    // Writes the records beside the task file of these contents.
    bool write(const QString &path, const QByteArray &taskFile) const;
    // The file as read beside a task file of these contents: a missing file, or one that is not
    // whole, tells nothing.
    static TaskPartsFile read(const QString &path, const QByteArray &taskFile);
    static TaskPartsFile fromContents(const QByteArray &contents, const QByteArray &taskFile);

private:
    struct Record
    {
        QByteArray key;
        FileIdentity part;
    };

    static QByteArray fingerprint(const QByteArray &bytes);
    static QByteArray keyOf(const QString &keyText, const QString &folder);
    QByteArray contents(const QByteArray &taskFile) const;

    QHash<quint32, Record> m_records;
    // Written along with the task file it was read beside.
    bool m_whole = false;
};
