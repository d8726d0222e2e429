#include "core/taskpartsfile.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include "core/streamreader.h"

namespace {

const QByteArray Magic = QByteArrayLiteral("KVPT");
// Version 1, of the last release, records only the downloads that hold a part, by identity.
constexpr quint8 FirstVersion = 1;
constexpr quint8 Version = 2;
constexpr int HashSize = 20;
constexpr int HeaderSize = 4 + 1 + HashSize + 4;
constexpr int FirstRecordSize = 4 + HashSize + FileIdentity::StoredSize;
constexpr int RecordSize = 4 + HashSize + TaskPart::StoredSize;
// Far more records than any task list holds; a larger file is no file of ours.
constexpr qint64 MostBytes = HeaderSize + qint64(RecordSize) * 10000000;

} // namespace

const QString TaskPartsFile::FileName = QStringLiteral("tasks.parts");

QString TaskPartsFile::pathBeside(const QString &taskFile)
{
    return QFileInfo(taskFile).dir().filePath(FileName);
}

void TaskPartsFile::followTaskFile(const QString &from, const QString &to)
{
    const QString target = pathBeside(to);
    QFile::remove(target);
    if (QFile::exists(pathBeside(from)) && !QFile::rename(pathBeside(from), target))
        qWarning("Cannot move %s to %s", qPrintable(pathBeside(from)), qPrintable(target));
}

QByteArray TaskPartsFile::fingerprint(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The key text holds the file's key: the record keeps only a digest of it.
QByteArray TaskPartsFile::keyOf(const QString &keyText, const QString &folder)
{
    return fingerprint(keyText.toUtf8() + '\0' + folder.toUtf8());
}

void TaskPartsFile::add(int place,
                        const QString &keyText,
                        const QString &folder,
                        const TaskPart &part)
{
    m_records.insert(quint32(place), {keyOf(keyText, folder), part});
}

bool TaskPartsFile::tells(int place,
                          const QString &keyText,
                          const QString &folder,
                          TaskPart *part) const
{
    const QByteArray key = keyOf(keyText, folder);
    const auto found = m_records.constFind(quint32(place));
    if (found != m_records.constEnd() && found->key == key) {
        *part = found->part;
        return true;
    }
    *part = TaskPart();
    return m_whole || tellsByKey(key, part);
}

// Beside an older task file, as after a crash between the two writes, the tasks may have moved
// since: a task's record is then the one of its key. Of several, none tells whose part it is.
bool TaskPartsFile::tellsByKey(const QByteArray &key, TaskPart *part) const
{
    const auto found = m_places.constFind(key);
    if (found == m_places.constEnd())
        return false;
    if (*found >= 0)
        *part = m_records.value(quint32(*found)).part;
    return true;
}

QByteArray TaskPartsFile::contents(const QByteArray &taskFile) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out.writeRawData(Magic.constData(), Magic.size());
    out << Version;
    out.writeRawData(fingerprint(taskFile).constData(), HashSize);
    out << quint32(m_records.size());
    // In the order of the places, so that the same records always make the same file.
    QList<quint32> places = m_records.keys();
    std::sort(places.begin(), places.end());
    for (const quint32 place : qAsConst(places)) {
        const Record record = m_records.value(place);
        out << place;
        out.writeRawData(record.key.constData(), HashSize);
        record.part.write(out);
    }
    return bytes;
}

bool TaskPartsFile::write(const QString &path, const QByteArray &taskFile) const
{
    const QByteArray bytes = contents(taskFile);
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("Cannot save %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

TaskPartsFile TaskPartsFile::read(const QString &path, const QByteArray &taskFile)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MostBytes)
        return TaskPartsFile();
    return fromContents(file.readAll(), taskFile);
}

TaskPartsFile TaskPartsFile::fromContents(const QByteArray &contents, const QByteArray &taskFile)
{
    TaskPartsFile parts;
    StreamReader in(contents);
    char magic[4] = {};
    if (contents.size() < HeaderSize || !in.raw(magic, 4) || Magic != QByteArray(magic, 4))
        return parts;
    const quint8 version = in.number<quint8>();
    if (version != FirstVersion && version != Version)
        return parts;
    char hash[HashSize] = {};
    in.raw(hash, HashSize);
    const quint32 count = in.number<quint32>();
    if (!parts.readRecords(in, version, count, contents.size() - HeaderSize) || !in.atEnd()
        || in.status() != QDataStream::Ok)
        return TaskPartsFile();
    parts.m_whole = QByteArray(hash, HashSize) == fingerprint(taskFile);
    return parts;
}

// False unless the records fill the rest of the file, each of its own place.
bool TaskPartsFile::readRecords(StreamReader &in, quint8 version, quint32 count, qint64 left)
{
    const int size = version == FirstVersion ? FirstRecordSize : RecordSize;
    if (left % size != 0 || quint64(left / size) != count)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 place = in.number<quint32>();
        char key[HashSize] = {};
        in.raw(key, HashSize);
        const TaskPart part
                = version == FirstVersion ? TaskPart(FileIdentity::read(in)) : TaskPart::read(in);
        const QByteArray digest(key, HashSize);
        if (m_records.contains(place))
            return false;
        m_records.insert(place, {digest, part});
        m_places.insert(digest, m_places.contains(digest) ? -1 : qint64(place));
    }
    return true;
}
