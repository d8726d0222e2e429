#pragma once

#include <QByteArray>

class QObject;

// What the fuzz targets above the base library share: an offscreen application whose home and
// data folders are temporary, with the servers of the test fixtures.
namespace FuzzApp {

void start();

} // namespace FuzzApp
