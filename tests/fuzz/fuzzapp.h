#pragma once

#include <QByteArray>
#include <QString>

class QMainWindow;
class QObject;

// What the fuzz targets above the base library share: an offscreen application whose home and
// data folders are temporary, with the servers of the test fixtures.
namespace FuzzApp {

void start();
// The same with the single-instance application of that id, listening as the primary.
void startSingleInstance(const QString &id);

// Key texts sit behind the cipher, where random bytes never make one. A key built from fuzzed
// fields: the first eight bytes (little-endian) are the size, the ninth picks the server (7, 9
// or one that is not listed) and whether a password is set, the rest is the file name.
QString keyFrom(const QByteArray &fields);
// Fuzzed text in which every piece between two 0x01 bytes is replaced by the key built from it,
// wrapped over lines as the program copies keys when bit 6 of its ninth byte is set; the rest
// stays as UTF-8 text.
QString textWithKeys(const QByteArray &data);

// The columns of the download list, whose header state the settings values hold.
constexpr int ListColumns = 7;

// The main window's tool bars as the program names and places them, for its saved states.
void addToolBars(QMainWindow *window);

} // namespace FuzzApp
