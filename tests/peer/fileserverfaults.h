#pragma once

#include <QtGlobal>

class QCommandLineParser;

// The ways the fake file servers misbehave on request.
struct FileServerFaults
{
    // The first upload and the first download each end after this many data bytes.
    qint64 dropAfter = -1;
    // Downloads send this many data bytes and then nothing, the connection left open.
    qint64 stallAfter = -1;
    // Replies and download data go out in pieces of this size, each sent on its own.
    int segment = 0;
    // Download data before this offset of the file go out in one piece.
    qint64 segmentFrom = 0;
    // A download's reply and all its data go out in one write.
    bool oneWrite = false;
    // The connection closes right after a download's last byte.
    bool closeAfterData = false;
    // A download's last byte is changed, so its padding does not decrypt.
    bool badPadding = false;
    // Every request is answered with this status and nothing else.
    int status = -1;
    // Every request is answered with a frame longer than any reply may be.
    bool oversized = false;
    // Requests are read and never answered.
    bool noReply = false;
    // Uploads are told the server holds `held` bytes, whatever it holds.
    bool claimHeld = false;
    qint64 held = 0;

    // Not a fault: each download records every 10 ms the bytes its client's kernel has
    // acknowledged, and prints them when its connection ends.
    bool traceAcked = false;
    // Not a fault either: connections send TCP segments of at most this many bytes, as over a
    // network; 0 keeps loopback's.
    int mss = 0;

    static void addOptions(QCommandLineParser &parser);
    void read(const QCommandLineParser &parser);
};
