#pragma once

class QColor;
class QImage;

// Whether any pixel of image has exactly that colour.
bool containsColor(const QImage &image, const QColor &color);
