/*
 * Writes the details file from the crashed process and reads it back in the reporter. The file
 * holds the report's size in decimal, the report's bytes and then one text line per fact, with no
 * separator between report and facts, so the size alone tells where the lines begin. The order of
 * the output calls in write() is the numbering of the Line enum, and parse(), line() and number()
 * rely on it.
 */
#include "crash/crashdetails.h"

#include "crash/rawwriter.h"
#include "crash/regularfile.h"

#include <QDataStream>
#include <QFile>

namespace {

const int assertionTextUnits = 128;

void writeWide(RawWriter &out, const char16_t *text)
{
    // Only the low byte of each unit is written. A null text still yields its empty line, so the
    // lines after it keep their index.
    for (int i = 0; i < assertionTextUnits && text && text[i]; ++i)
        out.u8(uint8_t(text[i] & 0xFF));
    out.lineFeed();
}

} // namespace

bool CrashDetails::write(int fd, const Piece *report, size_t pieces, const Facts &facts)
{
    RawWriter out(fd);
    size_t reportSize = 0;
    for (size_t i = 0; i < pieces; ++i)
        reportSize += report[i].size;
    out.unsignedDecimal(reportSize);
    out.lineFeed();
    for (size_t i = 0; i < pieces; ++i)
        out.write(report[i].data, report[i].size);
    out.decimal(facts.windowId);
    out.lineFeed();
    out.unsignedDecimal(facts.startTime);
    out.lineFeed();
    const int64_t ids[] = {facts.processId, facts.threadId};
    for (int64_t value : ids) {
        out.decimal(value);
        out.lineFeed();
    }
    const uint64_t memory[] = {facts.memoryLoad, facts.totalVirtual, facts.availableVirtual};
    for (uint64_t value : memory) {
        out.unsignedDecimal(value);
        out.lineFeed();
    }
    out.hex(facts.address, 16, true);
    out.lineFeed();
    out.hex(facts.code, 1, false);
    out.lineFeed();
    out.hex(facts.flags, 1, false);
    out.lineFeed();
    out.text(facts.description ? facts.description : "");
    out.lineFeed();
    if (const Assertion *assertion = facts.assertion) {
        writeWide(out, assertion->expression);
        writeWide(out, assertion->function);
        writeWide(out, assertion->file);
        out.unsignedDecimal(assertion->line);
        out.lineFeed();
        out.unsignedDecimal(assertion->type);
        out.lineFeed();
    }
    return out.ok();
}

CrashDetails CrashDetails::parse(const QByteArray &content)
{
    CrashDetails details;
    const int lineFeed = content.indexOf('\n');
    const int start = lineFeed < 0 ? content.size() : lineFeed + 1;
    const QByteArray lengthText = content.left(lineFeed < 0 ? 0 : lineFeed);
    // Signs and blanks are refused here, before the conversion could accept them. A bad or too
    // large size counts as 0, and the fact lines are then taken from right after the first line
    // feed.
    bool digits = !lengthText.isEmpty();
    for (char c : lengthText)
        digits = digits && c >= '0' && c <= '9';
    bool ok = false;
    const qulonglong declared = lengthText.toULongLong(&ok);
    const int length
            = digits && ok && declared <= qulonglong(content.size() - start) ? int(declared) : 0;

    QDataStream in(content.mid(start, length));
    in.setVersion(QDataStream::Qt_5_2);
    in >> details.m_items;
    // A failed stream keeps its status, so items that cannot be read cost the log too.
    if (in.status() != QDataStream::Ok)
        details.m_items.clear();
    in >> details.m_log;
    if (in.status() != QDataStream::Ok)
        details.m_log.clear();

    QByteArray rest = content.mid(start + length);
    const int zero = rest.indexOf('\0');
    if (zero >= 0)
        rest.truncate(zero);
    details.m_lines = QString::fromUtf8(rest).split(QLatin1Char('\n'));
    return details;
}

bool CrashDetails::take(const QString &dumpPath, CrashDetails *details)
{
    const QString path = dumpPath + QStringLiteral(".details");
    bool read = false;
    const QByteArray content = RegularFile::read(path, MaxFileBytes, &read);
    if (!read)
        return false;
    // The file goes before its content is parsed, so damaged details are not met again on a later
    // call.
    QFile::remove(path);
    *details = parse(content);
    return true;
}

QString CrashDetails::line(int index) const
{
    return m_lines.value(index);
}

// The writer puts decimal numbers and hexadecimal ones after "0x": a leading zero is no octal.
qint64 CrashDetails::number(int index) const
{
    QString text = line(index);
    int base = 10;
    if (text.startsWith(QLatin1String("0x"))) {
        text.remove(0, 2);
        base = 16;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    // Values above the signed range keep their bits: 0xFFFFFFFFFFFFFFFF comes back as -1. A
    // missing or unreadable line gives 0.
    return ok ? value : qint64(text.toULongLong(nullptr, base));
}

bool CrashDetails::hasAssertion() const
{
    // Index 15 is AssertionType. Without an assertion the eleven fact lines and the empty text
    // after the last line feed make 12 entries; with one there are 17.
    return m_lines.size() > 15;
}
