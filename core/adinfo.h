#pragma once

#include <QString>
#include <QtGlobal>

// One advertisement as the login reply describes it.
struct AdInfo
{
    QString url; // a link, or HTML text for one of the kinds
    quint16 id = 0;
    qint16 width = 0;
    qint16 height = 0;
    int kind = 0;
};
