#include <cstdlib>

#include <QByteArray>
#include <QDateTime>
#include <QXmlStreamReader>

#include "crash/crashdetails.h"
#include "crash/multipartform.h"
#include "crash/reportxml.h"

namespace {

bool readsBack(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

// Any details file gives a report that Qt's reader reads back whole, and an upload form, without
// reading outside it; a file item naming a device or a pipe is not read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CrashDetails details
            = CrashDetails::parse(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    ReportXml::Input input;
    input.details = &details;
    input.items = details.items();
    input.appName = QStringLiteral("Kavro");
    input.appVersion = QStringLiteral("2");
    input.appPath = QStringLiteral("/opt/kavro/Kavro");
    input.dumpPath = QStringLiteral("/tmp/c/0a1b-2c.dmp");
    input.osText = QStringLiteral("Debian GNU/Linux 12 ver 6.1.0");
    input.now = QDateTime::fromSecsSinceEpoch(1709294400, Qt::UTC);
    if (!readsBack(ReportXml::build(input)))
        std::abort();
    MultipartForm::build(details.items(), MultipartForm::newBoundary());
    return 0;
}
