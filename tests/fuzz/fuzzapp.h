#pragma once

#include <QByteArray>

class QObject;

// What the fuzz targets above the base library share: an offscreen application whose home and
// data folders are temporary, the main window's four lists, and a server list for key texts.
namespace FuzzApp {

void start();
// Servers 7 and 9, so that key texts made by the seed generator parse.
QByteArray serverBlob();
void registerLists();
// Removes every task with its rows and deletes it, without saving.
void clearTasks();

} // namespace FuzzApp
