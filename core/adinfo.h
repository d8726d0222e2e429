#pragma once

#include <QString>
#include <QtGlobal>

// How an advertisement shows: AdInfo::kind. Any other value shows like a web page.
namespace AdKind {
enum Kind : int { Image = 0, AnimatedImage = 1, WebPage = 2, Html = 3, Flash = 4 };
}

// One advertisement as the login reply describes it.
struct AdInfo
{
    QString url; // a link, or HTML text for one of the kinds
    quint16 id = 0;
    qint16 width = 0;
    qint16 height = 0;
    int kind = 0;
};
