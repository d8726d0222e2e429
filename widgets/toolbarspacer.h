#pragma once

#include <QWidget>

// A 5-pixel gap between tool-bar items.
class ToolBarSpacer : public QWidget
{
public:
    ToolBarSpacer();
};
