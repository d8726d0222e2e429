/*
 * Scans row by row and stops at the first match; an image without pixels gives false.
 */
#include "imagechecks.h"

#include <QColor>
#include <QImage>

bool containsColor(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                return true;
        }
    }
    return false;
}
