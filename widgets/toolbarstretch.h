#pragma once

#include <QWidget>

// Takes up the free room of a tool bar.
class ToolBarStretch : public QWidget
{
public:
    ToolBarStretch();
};
