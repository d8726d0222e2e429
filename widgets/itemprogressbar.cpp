#include "widgets/itemprogressbar.h"

#include <algorithm>

ItemProgressBar ItemProgressBar::fromBytes(qint64 transferred, qint64 total, bool done)
{
    const double size = double(std::max<qint64>(total, 1));
    const qint64 percent = qint64(double(transferred) * 100.0 / size);
    return ItemProgressBar(quint8(std::clamp<qint64>(percent, 0, 100)), done);
}
