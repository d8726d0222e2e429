#include "core/cataloguefile.h"

#include <cstring>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

namespace {

const char catalogueMagic[16] = {'\x3c',
                                 '\xb8',
                                 '\x64',
                                 '\x18',
                                 '\xca',
                                 '\xef',
                                 '\x9c',
                                 '\x95',
                                 '\xcd',
                                 '\x21',
                                 '\x1c',
                                 '\xbf',
                                 '\x60',
                                 '\xa1',
                                 '\xbd',
                                 '\xdd'};
const int sectionHeader = 5;

enum Section : quint8 { Contexts = 0x2f, Hashes = 0x42, Messages = 0x69, Dependencies = 0x96 };
enum MessageTag : quint8 {
    Translation = 3,
    Obsolete1 = 5,
    SourceText = 6,
    Context = 7,
    Comment = 8
};

bool isCatalogueFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

quint32 read32(const QByteArray &bytes, quint32 at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 read16(const QByteArray &bytes, quint32 at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// A walk over a table's bytes gives the next position from each, the end of the walk or a way
// out of the bytes. Walks from different starts join where they meet: what each position led
// to is kept, so each is walked once.
constexpr qint64 walkEnds = -1;
constexpr qint64 walkLeaves = -2;
enum WalkState : char { Unwalked, StaysInside, Leaves };

template<typename Step>
bool walkStaysInside(std::vector<WalkState> &states, quint32 start, const Step &step)
{
    std::vector<quint32> walked;
    qint64 at = start;
    while (at >= 0 && states[size_t(at)] == Unwalked) {
        walked.push_back(quint32(at));
        at = step(quint32(at));
    }
    WalkState found = StaysInside;
    if (at == walkLeaves)
        found = Leaves;
    else if (at >= 0)
        found = states[size_t(at)];
    for (quint32 position : walked)
        states[position] = found;
    return found == StaysInside;
}

// A message is a run of tagged fields up to an end tag or one Qt does not read; each field
// Qt reads must lie inside the messages.
bool messagesInside(const QByteArray &messages, const QByteArray &hashes)
{
    const quint32 size = quint32(messages.size());
    std::vector<WalkState> states(size_t(size) + 1, Unwalked);
    const auto step = [&messages, size](quint32 at) -> qint64 {
        if (at >= size)
            return walkEnds;
        const quint8 tag = quint8(messages.at(int(at)));
        if (tag != Translation && tag != Obsolete1 && tag != SourceText && tag != Context
            && tag != Comment)
            return walkEnds;
        if (size - at - 1 < 4)
            return walkLeaves;
        const quint32 length = tag == Obsolete1 ? 0 : read32(messages, at + 1);
        // A translation left empty: Qt steps back onto the length's last byte, no tag it reads.
        if (tag == Translation && length == 0xFFFFFFFF)
            return walkEnds;
        if (length > size - at - 5)
            return walkLeaves;
        return qint64(at) + 5 + length;
    };
    for (quint32 entry = 0; entry < quint32(hashes.size()); entry += 8) {
        const quint32 offset = read32(hashes, entry + 4);
        if (offset >= size || !walkStaysInside(states, offset, step))
            return false;
    }
    return true;
}

// A table of 16-bit bucket offsets after its 16-bit size, then chains of names, each a length
// byte and its bytes, ended by a zero length.
bool contextsInside(const QByteArray &contexts)
{
    const quint32 size = quint32(contexts.size());
    if (size < 2)
        return false;
    const quint32 buckets = read16(contexts, 0);
    const quint32 chains = 2 + 2 * buckets;
    if (buckets == 0 || chains > size)
        return false;
    std::vector<WalkState> states(size_t(size) + 1, Unwalked);
    const auto step = [&contexts, size](quint32 at) -> qint64 {
        if (at >= size)
            return walkLeaves;
        const quint32 length = quint8(contexts.at(int(at)));
        if (length == 0)
            return walkEnds;
        return length < size - at ? qint64(at) + 1 + length : walkLeaves;
    };
    for (quint32 bucket = 0; bucket < buckets; ++bucket) {
        const quint32 offset = read16(contexts, 2 + 2 * bucket);
        if (offset != 0 && !walkStaysInside(states, qMin(size, chains + 2 * offset), step))
            return false;
    }
    return true;
}

} // namespace

QString CatalogueFile::find(const QString &name)
{
    QString stem = name;
    for (;;) {
        for (const QString &path : {stem + QLatin1String(".qm"), stem}) {
            if (isCatalogueFile(path))
                return path;
        }
        const int cut
                = qMax(stem.lastIndexOf(QLatin1Char('_')), stem.lastIndexOf(QLatin1Char('.')));
        if (cut <= 0)
            return QString();
        stem.truncate(cut);
    }
}

QByteArray CatalogueFile::read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > MaxBytes)
        return QByteArray();
    return checked(file.read(file.size()));
}

// Each section is a tag byte, a 32-bit length and its bytes; Qt stops reading at a zero tag or
// length and refuses a section that runs past the end. The sections kept are copied whole, so
// Qt walks the copy over the same bounds, and Qt's readers of the tables trust every offset in
// them: a table that points outside its section, or a section given twice, refuses the file.
QByteArray CatalogueFile::checked(const QByteArray &data)
{
    if (data.size() < int(sizeof catalogueMagic)
        || std::memcmp(data.constData(), catalogueMagic, sizeof catalogueMagic) != 0)
        return QByteArray();
    QByteArray kept(catalogueMagic, sizeof catalogueMagic);
    QHash<quint8, QByteArray> sections;
    int at = sizeof catalogueMagic;
    while (data.size() - at >= sectionHeader) {
        const quint8 tag = quint8(data.at(at));
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at + 1);
        if (tag == 0 || length == 0)
            break;
        if (length > quint32(data.size() - at - sectionHeader) || sections.contains(tag))
            return QByteArray();
        sections.insert(tag, data.mid(at + sectionHeader, int(length)));
        if (tag != Dependencies)
            kept.append(data.constData() + at, sectionHeader + int(length));
        at += sectionHeader + int(length);
    }
    const QByteArray hashes = sections.value(Hashes);
    if (hashes.size() % 8 != 0 || !messagesInside(sections.value(Messages), hashes)
        || (sections.contains(Contexts) && !contextsInside(sections.value(Contexts))))
        return QByteArray();
    return kept;
}
