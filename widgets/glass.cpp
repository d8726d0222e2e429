/*
 * Answers as on a desktop without composition: the queries are constant, the margins go unused and
 * the colour is the palette's.
 */
#include "widgets/glass.h"

#include <QPalette>
#include <QWidget>

bool resolveDwmLibs()
{
    return false;
}

bool isCompositionEnabled()
{
    return false;
}

bool extendFrameIntoClientArea(QWidget *widget, int left, int top, int right, int bottom)
{
    Q_UNUSED(left)
    Q_UNUSED(top)
    Q_UNUSED(right)
    Q_UNUSED(bottom)
    const bool extended = resolveDwmLibs();
    // extended is false here, so this switches translucency off.
    widget->setAttribute(Qt::WA_TranslucentBackground, extended);
    widget->setWindowOpacity(1.0);
    return extended;
}

QColor colorizationColor()
{
    return QPalette().color(QPalette::Window);
}
