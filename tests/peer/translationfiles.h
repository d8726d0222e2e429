#pragma once

#include <QByteArray>

#include "webhost.h"

class PeerOptions;

// What the web host offers a new translation: the two templates, Qt's catalogues, the flags and
// their sprite, and two faulty pages.
class TranslationFiles
{
public:
    static void install(WebHost &host, const PeerOptions &options);

    // 240 × 187, every 16 × 11 cell a colour of its own, as PNG: Qt writes no GIF.
    static QByteArray flagSprite();
};
