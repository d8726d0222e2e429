#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A translation catalogue (.qm) as the program hands it to QTranslator. Qt loads the catalogues
// that a catalogue names as its dependencies without a bound, so one that names itself recurses
// until the stack ends, and it opens any file a name points to; and its lookups trust every
// offset and length in the tables, reading wherever they point. Only the sections that hold
// translations are handed on, and only when each table stays inside its section.
class CatalogueFile
{
public:
    // Catalogues are far smaller; a larger file is no catalogue of ours.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

    // The file QTranslator::load takes for a name: the name with ".qm", the name itself, then
    // the same for the name cut at its last "_" or "."; empty when there is none.
    static QString find(const QString &name);
    // The file's catalogue as Qt may read it, without its dependencies; empty when it is no
    // catalogue or one that Qt would read outside of.
    static QByteArray read(const QString &path);
    static QByteArray checked(const QByteArray &data);
};
