#pragma once

#include <QByteArray>

class QObject;

// What the fuzz targets above the base library share: an offscreen application whose home and
// data folders are temporary, with the servers of the test fixtures, and the four lists.
namespace FuzzApp {

void start();
void registerLists();
// Removes every task with its rows and deletes it, without saving.
void clearTasks();

} // namespace FuzzApp
