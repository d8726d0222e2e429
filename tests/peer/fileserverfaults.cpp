/*
 * Declares command-line options for deliberate misbehaviour and copies their parsed values into
 * the fault settings. The options must be added before the parser runs, and read() called after
 * it. Both halves use the same literal names, so a renamed option must change in both.
 */
#include "fileserverfaults.h"

#include <QCommandLineParser>

void FileServerFaults::addOptions(QCommandLineParser &parser)
{
    const auto value = [&parser](const char *name, const char *help) {
        parser.addOption(QCommandLineOption(
                QString::fromLatin1(name), QString::fromLatin1(help), QStringLiteral("n")));
    };
    const auto flag = [&parser](const char *name, const char *help) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help)));
    };
    value("fs-drop-after", "Close the first upload and the first download after n data bytes.");
    value("fs-stall-after", "Send n bytes of download data, then nothing more.");
    value("fs-segment", "Send replies and download data n bytes at a time.");
    value("fs-segment-from", "Send download data before file offset n in one piece.");
    flag("fs-one-write", "Send a download's reply and its data in one write.");
    flag("fs-close-after-data", "Close the connection right after a download's last byte.");
    flag("fs-bad-padding", "Change the last byte of every download.");
    value("fs-status", "Answer every file request with status n.");
    flag("fs-oversized", "Answer every file request with a frame too long to be a reply.");
    flag("fs-no-reply", "Never answer file requests.");
    value("fs-held", "Tell every upload that the server holds n bytes of it.");
    value("fs-mss", "Send TCP segments of at most n bytes, as over a network.");
    flag("fs-trace-acked",
         "Print, when a download's connection ends, the bytes its client acknowledged every 10 "
         "ms.");
}

void FileServerFaults::read(const QCommandLineParser &parser)
{
    // An absent option keeps the field's present value, while text that is no number becomes 0,
    // which for fs-drop-after is an active fault and not "off".
    const auto number = [&parser](const char *name, qint64 fallback) {
        const QString option = QString::fromLatin1(name);
        return parser.isSet(option) ? parser.value(option).toLongLong() : fallback;
    };
    // With 5000 and a large first upload arriving in 4096-byte reads, the second read is cut to
    // 904 bytes before the connection is aborted.
    dropAfter = number("fs-drop-after", dropAfter);
    // If dropping is set to 5000 and stalling to 3000, a longer download stops at 3000 and stays
    // open.
    stallAfter = number("fs-stall-after", stallAfter);
    segment = int(number("fs-segment", segment));
    segmentFrom = number("fs-segment-from", segmentFrom);
    status = int(number("fs-status", status));
    oneWrite = oneWrite || parser.isSet(QStringLiteral("fs-one-write"));
    closeAfterData = closeAfterData || parser.isSet(QStringLiteral("fs-close-after-data"));
    badPadding = badPadding || parser.isSet(QStringLiteral("fs-bad-padding"));
    oversized = oversized || parser.isSet(QStringLiteral("fs-oversized"));
    noReply = noReply || parser.isSet(QStringLiteral("fs-no-reply"));
    // Kept apart from the number, so that a claim of 0 bytes differs from no claim.
    claimHeld = claimHeld || parser.isSet(QStringLiteral("fs-held"));
    held = number("fs-held", held);
    mss = int(number("fs-mss", mss));
    traceAcked = traceAcked || parser.isSet(QStringLiteral("fs-trace-acked"));
}
