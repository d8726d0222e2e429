/*
 * The empty paint handler skips QToolBar's own drawing; child widgets still paint themselves.
 */
#include "widgets/transparenttoolbar.h"

TransparentToolBar::TransparentToolBar(QWidget *parent)
    : QToolBar(parent)
{
}

void TransparentToolBar::paintEvent(QPaintEvent *) { }
