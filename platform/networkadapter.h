#pragma once

#include <QString>

// What the machine identifier needs to know of one network interface.
struct NetworkAdapter
{
    QString name;
    QString humanReadableName;
    QString hardwareAddress;
    bool up = false;
    bool loopBack = false;
    bool valid = false;
    int addressCount = 0;
    // Bridges, veth, tun and the like: no device behind them, and they come and go.
    bool virtualDevice = false;
};
