/*
 * Fixes only the width, so the height stays the layout's to set.
 */
#include "widgets/toolbarspacer.h"

ToolBarSpacer::ToolBarSpacer()
{
    setFixedWidth(5);
}
