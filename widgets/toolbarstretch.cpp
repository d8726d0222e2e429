/*
 * Expands in both directions, so a layout gives it the spare room.
 */
#include "widgets/toolbarstretch.h"

ToolBarStretch::ToolBarStretch()
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}
