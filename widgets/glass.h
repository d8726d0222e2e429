#pragma once

#include <QColor>

class QWidget;

// Glass frames of the desktop window manager. This desktop composes no glass behind our windows,
// so these report that there is none and the widgets paint with the palette's colours.
bool resolveDwmLibs();
bool isCompositionEnabled();
bool extendFrameIntoClientArea(QWidget *widget, int left, int top, int right, int bottom);
QColor colorizationColor();
