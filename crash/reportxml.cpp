/*
 * Builds the report as one string, top to bottom, and encodes it as UTF-8 at the end. General
 * fields come first, then the lines of the details file if there is one, then the custom fields.
 * Values pass through element() or escapeText() and the log through characterData(), while the
 * names of custom fields become tags and are therefore checked instead of escaped. Text added here
 * has to take one of these ways, or a single stray character makes the whole report unreadable.
 */
#include "crash/reportxml.h"

#include "crash/crashdetails.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTime>
#include <QXmlStreamReader>
#include <QtGlobal>

namespace {

// The format holds one %1, which takes the escaped value; the tags around it are literals and are
// not escaped.
QString element(const char *format, const QString &value)
{
    return QString::fromLatin1(format).arg(ReportXml::escapeText(value));
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// Shows the line as it stands and its number in hex: 4660 becomes "4660 (0x1234)". Both values go
// into one arg() call, so a percent sign in the line is not taken for a placeholder.
QString idText(const CrashDetails &details, int line)
{
    return QStringLiteral("%1 (0x%2)")
            .arg(details.line(line), QString::number(details.number(line), 16));
}

} // namespace

QByteArray ReportXml::build(const Input &input)
{
    QString text
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<CrashReport>\r\n");
    text += element("\t<AppName>%1</AppName>\r\n", input.appName);
    text += element("\t<AppVersion>%1</AppVersion>\r\n", input.appVersion);
    text += element("\t<AppImageName>%1</AppImageName>\r\n", input.appPath);
    // Only the last suffix is dropped: "/tmp/ab12.dmp" gives "AB12".
    text += element("\t<CrashGUID>%1</CrashGUID>\r\n",
                    QFileInfo(input.dumpPath).completeBaseName().toUpper());
    text += element("\t<OperatingSystem>%1</OperatingSystem>\r\n", input.osText);
    text += element("\t<OSArchitecture>%1</OSArchitecture>\r\n",
                    QSysInfo::currentCpuArchitecture());
    // This is the pointer size of the reporter's own build: 8 bytes give "64-bit".
    text += element("\t<AppPlatform>%1</AppPlatform>\r\n",
                    QStringLiteral("%1-bit").arg(QT_POINTER_SIZE * 8));
    text += element("\t<SystemTimeUTC>%1</SystemTimeUTC>\r\n", isoUtc(input.now));
    if (input.details)
        text += crashLines(*input.details, input.now);
    text += customFields(input.items);
    text += QLatin1String("</CrashReport>\r\n");
    return text.toUtf8();
}

QString ReportXml::crashLines(const CrashDetails &details, const QDateTime &now)
{
    // The details file is read back from disk: a start before the epoch or after now is no time
    // the program ran, and its difference to now may not even fit.
    const qint64 start
            = qBound(qint64(0), details.number(CrashDetails::StartTime), now.toSecsSinceEpoch());
    // The bound above keeps this from going negative for a start in the future. 90061 seconds
    // split into 1 day and 3661 seconds, shown as "1 days 01:01:01"; the remainder is below 86400,
    // so the clock time does not wrap.
    const qint64 running = now.toSecsSinceEpoch() - start;
    const QString rest
            = QTime(0, 0).addSecs(int(running % 86400)).toString(QStringLiteral("hh:mm:ss"));
    QString text = element("\t<AppStartTimeUTC>%1</AppStartTimeUTC>\r\n",
                           isoUtc(QDateTime::fromSecsSinceEpoch(start, Qt::UTC)));
    text += element("\t<AppRunningTime>%1</AppRunningTime>\r\n",
                    QStringLiteral("%1 days %2").arg(running / 86400).arg(rest));
    text += element("\t<ProcessId>%1</ProcessId>\r\n", idText(details, CrashDetails::ProcessId));
    text += element("\t<ThreadId>%1</ThreadId>\r\n", idText(details, CrashDetails::ThreadId));
    text += QLatin1String("\t<MemoryInfo>\r\n");
    // The second percent sign has no digit after it, so arg() leaves it in the text as the unit.
    text += element("\t\t<MemoryLoad>%1%</MemoryLoad>\r\n", details.line(CrashDetails::MemoryLoad));
    text += element("\t\t<TotalVirtual>%1</TotalVirtual>\r\n",
                    details.line(CrashDetails::TotalVirtual));
    text += element("\t\t<AvailableVirtual>%1</AvailableVirtual>\r\n",
                    details.line(CrashDetails::AvailableVirtual));
    text += QLatin1String("\t</MemoryInfo>\r\n\t<Exception>\r\n");
    text += element("\t\t<Address>%1</Address>\r\n", details.line(CrashDetails::Address));
    text += element("\t\t<Code>%1</Code>\r\n", details.line(CrashDetails::Code));
    text += element("\t\t<Flags>%1</Flags>\r\n", details.line(CrashDetails::Flags));
    const QString description = details.line(CrashDetails::Description);
    const QString separator = QStringLiteral(": ");
    // The description splits at the first ": " into code and explanation: "SIGSEGV: invalid
    // access" gives "SIGSEGV" and "invalid access". Without a separator the whole text is the code
    // and the explanation is empty.
    text += element("\t\t<CodeString>%1</CodeString>\r\n", description.section(separator, 0, 0));
    text += element("\t\t<Description>%1</Description>\r\n", description.section(separator, 1, 1));
    text += QLatin1String("\t</Exception>\r\n");
    if (details.hasAssertion()) {
        text += QLatin1String("\t<Assertion>\r\n");
        text += element("\t\t<Expression>%1</Expression>\r\n",
                        details.line(CrashDetails::AssertionExpression));
        text += element("\t\t<Function>%1</Function>\r\n",
                        details.line(CrashDetails::AssertionFunction));
        text += element("\t\t<File>%1</File>\r\n", details.line(CrashDetails::AssertionFile));
        text += element("\t\t<Line>%1</Line>\r\n", details.line(CrashDetails::AssertionLine));
        text += element("\t\t<Type>%1</Type>\r\n", details.line(CrashDetails::AssertionType));
        text += QLatin1String("\t</Assertion>\r\n");
    }
    if (!details.log().isEmpty()) {
        QString log = characterData(details.log());
        // Line ends of both kinds become CR LF and two tabs; taking an existing CR into the match
        // keeps it from being doubled.
        log.replace(QRegularExpression(QStringLiteral("\r?\n")), QStringLiteral("\r\n\t\t"));
        text += QStringLiteral(
                        "\t<ApplicationLog><![CDATA[\r\n\t\t%1\r\n\t]]></ApplicationLog>\r\n")
                        .arg(log);
    }
    return text;
}

// Writes the included custom fields with the key as tag name. The hash has no defined order, so
// the fields may come out in a different order from one report to the next.
QString ReportXml::customFields(const QHash<QString, ReportItem> &items)
{
    QString fields;
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        if (it->kind != ReportItem::CustomField || !it->include)
            continue;
        // A key such as "my field" would give a malformed tag and cost the whole report, so just
        // this field is dropped, with a warning.
        if (!isXmlName(it.key())) {
            qWarning("The crash report leaves out the field \"%s\": not an XML name",
                     qPrintable(it.key()));
            continue;
        }
        fields += QStringLiteral("\t\t<%1>%2</%1>\r\n")
                          .arg(it.key(), escapeText(QString::fromUtf8(it->data)));
    }
    // With no field left, the CustomFields element is omitted altogether.
    if (fields.isEmpty())
        return fields;
    return QStringLiteral("\t<CustomFields>\r\n%1\t</CustomFields>\r\n").arg(fields);
}

QString ReportXml::allowedCharacters(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        const ushort unit = c.unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        const bool control = unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r';
        if (control || unit == 0xFFFE || unit == 0xFFFF)
            c = QChar(QChar::ReplacementCharacter);
    }
    return clean;
}

QString ReportXml::escapeText(const QString &text)
{
    QString escaped = allowedCharacters(text);
    // The ampersand has to be first, or the "&" of a fresh "&lt;" would be escaped again.
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

QString ReportXml::characterData(const QString &text)
{
    QString data = allowedCharacters(text);
    // Entities are not decoded inside CDATA, so the terminator is cut in two instead: "a]]>b"
    // becomes "a]]]]><![CDATA[>b", where the first section ends in "]]" and the next begins with
    // ">". A parser joins them back to the original text.
    data.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return data;
}

// XML 1.0's Name within the Basic Multilingual Plane, without the colon: a prefix would need a
// namespace the report does not declare. Qt's reader judges letters by its own, older Unicode
// tables, so a name must pass it too for the report to read back.
bool ReportXml::isXmlName(const QString &name)
{
    // The order matters: the second test puts the name into markup, where a text like a b="c"
    // would read as an element with an attribute and pass. The pattern has already refused it for
    // its space.
    return matchesXmlName(name) && readsBackAsName(name);
}

bool ReportXml::readsBackAsName(const QString &name)
{
    // An error also ends the loop, since atEnd() turns true on it; hasError() then tells the two
    // ends apart.
    QXmlStreamReader reader(QStringLiteral("<%1/>").arg(name));
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

bool ReportXml::matchesXmlName(const QString &name)
{
    static const QString start = QStringLiteral(
            "A-Z_a-z\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{2FF}\\x{370}-\\x{37D}"
            "\\x{37F}-\\x{1FFF}\\x{200C}-\\x{200D}\\x{2070}-\\x{218F}\\x{2C00}-\\x{2FEF}"
            "\\x{3001}-\\x{D7FF}\\x{F900}-\\x{FDCF}\\x{FDF0}-\\x{FFFD}");
    // The first character comes from the start set; later ones may also be a hyphen, a dot, a
    // digit or a combining mark. So "a1" matches, "1a" does not, and neither does an empty name.
    static const QRegularExpression pattern(
            QStringLiteral("^[%1][%1\\-.0-9\\x{B7}\\x{300}-\\x{36F}\\x{203F}-\\x{2040}]*$")
                    .arg(start));
    return pattern.match(name).hasMatch();
}
