#include "core/taskpartsfile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/streamreader.h"

namespace {

const QByteArray Magic = QByteArrayLiteral("KVPT");
constexpr quint8 Version = 1;
constexpr int HashSize = 20;
constexpr int HeaderSize = 4 + 1 + HashSize + 4;
constexpr int RecordSize = 4 + HashSize + FileIdentity::StoredSize;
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
                        const FileIdentity &part)
{
    m_records.insert(quint32(place), {keyOf(keyText, folder), part});
}

bool TaskPartsFile::tells(int place,
                          const QString &keyText,
                          const QString &folder,
                          FileIdentity *part) const
{
    const auto found = m_records.constFind(quint32(place));
    if (found != m_records.constEnd() && found->key == keyOf(keyText, folder)) {
        *part = found->part;
        return true;
    }
    *part = FileIdentity();
    return m_whole;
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
    for (auto it = m_records.constBegin(); it != m_records.constEnd(); ++it) {
        out << it.key();
        out.writeRawData(it->key.constData(), HashSize);
        it->part.write(out);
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
    if (contents.size() < HeaderSize || !in.raw(magic, 4) || Magic != QByteArray(magic, 4)
        || in.number<quint8>() != Version)
        return parts;
    char hash[HashSize] = {};
    in.raw(hash, HashSize);
    const quint32 count = in.number<quint32>();
    if ((contents.size() - HeaderSize) % RecordSize != 0
        || quint64(contents.size() - HeaderSize) / RecordSize != count)
        return parts;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 place = in.number<quint32>();
        char key[HashSize] = {};
        in.raw(key, HashSize);
        parts.m_records.insert(place, {QByteArray(key, HashSize), FileIdentity::read(in)});
    }
    if (in.status() != QDataStream::Ok || parts.m_records.size() != int(count))
        return TaskPartsFile();
    parts.m_whole = QByteArray(hash, HashSize) == fingerprint(taskFile);
    return parts;
}
