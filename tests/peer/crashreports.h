#pragma once

#include <QByteArray>
#include <QString>

#include "webhost.h"

class PeerOptions;

// Takes crash reports at POST "/crash": checks the multipart form with its own parser, unpacks
// the file parts and prints what each part held, for the tests to read.
class CrashReports
{
public:
    // A dump is far larger than a web form.
    static constexpr int MaxRequestSize = 64 * 1024 * 1024;

    static void install(WebHost &host, const PeerOptions &options);

private:
    struct Part
    {
        QByteArray name;
        QByteArray fileName;
        bool isFile = false;
        QByteArray content;
    };

    static WebHost::Reply answer(const WebHost::Request &request, const QString &mode);
    static bool parse(const WebHost::Request &request, QList<Part> *parts, QString *error);
    static bool parseHead(const QByteArray &head, Part *part);
    static bool unpack(Part *part, QString *error);
    static void record(const Part &part);
    static void recordReport(const QByteArray &xml);
    static void recordScreenshot(const QByteArray &png);
};
