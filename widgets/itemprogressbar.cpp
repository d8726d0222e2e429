#include "widgets/itemprogressbar.h"

#include <algorithm>

ItemProgressBar ItemProgressBar::fromBytes(qint64 transferred, qint64 total, bool done)
{
    const double size = double(std::max<qint64>(total, 1));
    // Clamped while still a double: a converted value out of range would be undefined.
    const double percent = std::clamp(double(transferred) * 100.0 / size, 0.0, 100.0);
    return ItemProgressBar(quint8(percent), done);
}
