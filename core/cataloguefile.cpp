#include "core/cataloguefile.h"

#include <cstring>

#include <QFile>
#include <QFileInfo>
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
const quint8 dependenciesTag = 0x96;
const int sectionHeader = 5;

bool isCatalogueFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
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
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray data = file.read(MaxBytes + 1);
    return data.size() > MaxBytes ? QByteArray() : withoutDependencies(data);
}

// Each section is a tag byte, a 32-bit length and its bytes; Qt stops reading at a zero tag or
// length and refuses a section that runs past the end. The sections kept are copied whole, so
// Qt walks the copy over the same bounds.
QByteArray CatalogueFile::withoutDependencies(const QByteArray &data)
{
    if (data.size() < int(sizeof catalogueMagic)
        || std::memcmp(data.constData(), catalogueMagic, sizeof catalogueMagic) != 0)
        return QByteArray();
    QByteArray kept(catalogueMagic, sizeof catalogueMagic);
    int at = sizeof catalogueMagic;
    while (data.size() - at >= sectionHeader) {
        const quint8 tag = quint8(data.at(at));
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at + 1);
        if (tag == 0 || length == 0)
            break;
        if (length > quint32(data.size() - at - sectionHeader))
            return QByteArray();
        if (tag != dependenciesTag)
            kept.append(data.constData() + at, sectionHeader + int(length));
        at += sectionHeader + int(length);
    }
    return kept;
}
