#pragma once

#include <QByteArray>

// Puts back the state that the whole process shares, as a test starts from it: a fresh
// session record, the file servers of `servers` (by default the servers 7 and 9 of
// TaskFixtures::serverBlob()) without account limits, and no tasks or rows, removed without a
// save.
void resetSharedState(const QByteArray &servers);
void resetSharedState();
