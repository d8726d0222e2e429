#pragma once

#include <QByteArray>

// Picture files built from their formats' rules, for the advertisements of the web host.
class AdFiles
{
public:
    // A true-colour PNG of noise: it hardly compresses, so its size is about 3 bytes a pixel.
    static QByteArray png(int width, int height);
    // A looping GIF of that many frames in four colours, each frame a colour of its own.
    static QByteArray gif(int width, int height, int frames);

private:
    static QByteArray pngChunk(const char *type, const QByteArray &data);
    static quint32 crc32(const QByteArray &data);
    static QByteArray gifFrame(int width, int height, quint8 colour);
    static QByteArray littleEndian(quint16 value);
};
