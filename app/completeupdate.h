#pragma once

#include <QString>

#include <functional>

using RemoveFileFunc = std::function<bool(const QString &path)>;
using MoveFileFunc = std::function<bool(const QString &from, const QString &to)>;
using SleepFunc = std::function<void(int milliseconds)>;

// Replaces the executable an update was started from by the running one. The old file may still
// be locked while its process ends, so its removal is retried for about five seconds. True when
// the running executable now sits at the old path.
bool completeUpdate(const QString &oldPath,
                    const QString &executablePath,
                    const RemoveFileFunc &remove,
                    const MoveFileFunc &move,
                    const SleepFunc &sleep);
