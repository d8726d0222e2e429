#pragma once

#include <QByteArray>

// A field of /proc/<pid>/status as it stands after its name ("SigCgt", "VmRSS"), or an empty
// array when the process or the field is missing; pid 0 is this process.
QByteArray processStatus(qint64 pid, const QByteArray &field);
// A size field of it ("VmRSS", "VmHWM") in KiB, or -1.
qint64 processStatusKiB(qint64 pid, const QByteArray &field);
