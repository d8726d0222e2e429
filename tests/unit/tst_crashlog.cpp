/*
 * Checks that a CrashLog keeps the newest whole lines within its bound, by comparing it with a
 * plain string cut by a simple rule. The tests append lines ending in \r\n, take a span and turn
 * its raw bytes back into a string through one helper. One test works at the real bound of
 * CrashHandler, the others on a log of 64 units, which a few lines are enough to fill.
 */
#include "crash/crashhandler.h"
#include "crash/crashlog.h"

#include <QtEndian>
#include <QtTest>

class TestCrashLog : public QObject
{
    Q_OBJECT

private slots:
    void keepsNewestWholeLines_data();
    void keepsNewestWholeLines();
    void wrapsRound_data();
    void wrapsRound();
    void spanSurvivesTheNextLine();

private:
    static QString text(const CrashLog &log, CrashLog::Span span);
    static void keepNewest(QString *log, int maxLength);
};

// A span may run over the end of the buffer and go on at its start, so it comes as two pieces,
// joined here before decoding. The bytes are UTF-16 units, high byte first, so two bytes make one
// unit of the string.
QString TestCrashLog::text(const CrashLog &log, CrashLog::Span span)
{
    CrashDetails::Piece first = {};
    CrashDetails::Piece second = {};
    log.pieces(span, &first, &second);
    const QByteArray bytes
            = QByteArray(first.data, int(first.size)) + QByteArray(second.data, int(second.size));
    QString units(bytes.size() / 2, Qt::Uninitialized);
    qFromBigEndian<quint16>(bytes.constData(), units.size(), units.data());
    return units;
}

// The log as it was always cut: the earliest line end that leaves no more than the bound.
void TestCrashLog::keepNewest(QString *log, int maxLength)
{
    if (log->size() <= maxLength)
        return;
    // The cut falls after the two units of a line end, so the search begins two units early: with
    // 70 units and a bound of 64 it starts at 4, and a line end there leaves exactly 64.
    const int from = log->indexOf(QLatin1String("\r\n"), qMax(0, log->size() - maxLength - 2));
    log->remove(0, from < 0 ? log->size() : from + 2);
}

void TestCrashLog::keepsNewestWholeLines_data()
{
    QTest::addColumn<int>("excess");
    QTest::addColumn<int>("lineLength");
    QTest::newRow("one under the bound") << -1 << 100;
    QTest::newRow("at the bound") << 0 << 100;
    QTest::newRow("one over") << 1 << 100;
    QTest::newRow("two over") << 2 << 100;
    QTest::newRow("three over") << 3 << 100;
    QTest::newRow("one line over") << 100 << 100;
    QTest::newRow("one over, short lines") << 1 << 4;
    QTest::newRow("one over, long lines") << 1 << 5000;
    QTest::newRow("two over, long lines") << 2 << 5000;
}

// Lines of one length, the oldest taking what is left so that the lines have the length asked
// for; what is kept is counted from the newest line back.
void TestCrashLog::keepsNewestWholeLines()
{
    QFETCH(int, excess);
    QFETCH(int, lineLength);
    const int total = CrashHandler::MaxLogLength + excess;
    const auto line = [](int number, int length) {
        return QString::number(number).leftJustified(length - 2, QLatin1Char('.'), true)
                + QStringLiteral("\r\n");
    };
    // The oldest line takes 3 to lineLength + 2 units, so it has a character before its line end,
    // and the rest is a multiple of lineLength. For a total of 1001 and lines of 100 it gets 998 %
    // 100 + 3 = 101, leaving nine lines of 100.
    QStringList lines{line(0, (total - 3) % lineLength + 3)};
    int length = lines.first().size();
    while (length < total) {
        lines << line(lines.size(), lineLength);
        length += lineLength;
    }
    QCOMPARE(length, total);
    int first = lines.size();
    int keptLength = 0;
    while (first > 0 && keptLength + lines.at(first - 1).size() <= CrashHandler::MaxLogLength)
        keptLength += lines.at(--first).size();
    const QString kept = lines.mid(first).join(QString());

    CrashLog log(CrashHandler::MaxLogLength);
    for (const QString &text : qAsConst(lines))
        log.append(text);
    const QString held = text(log, log.span());
    QCOMPARE(held.size(), kept.size());
    QVERIFY(held == kept);
}

void TestCrashLog::wrapsRound_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("plain") << QStringList{"a", "bb bb", "a somewhat longer line of text"};
    QTest::newRow("characters of several units")
            << QStringList{"\u017c\u00f3\u0142w", "\U0001F600 face", "\u0142\u00f3d\u017a x"};
    // With the high byte first U+0D0A is stored as 0D 0A, while a real line end is 00 0D 00 0A, so
    // cuts must go by whole units.
    QTest::newRow("units holding line feed bytes")
            << QStringList{"\u0a0a\u0d0a", "\u0a0d\n\u0a00", "\u0d0d\u0a0a\r"};
    QTest::newRow("return before a unit ending in a line feed byte")
            << QStringList{"\r\u010a", QString(60, 'z')};
    QTest::newRow("breaks inside messages")
            << QStringList{"one\r\ntwo", "lone\r", "\nlone", "\r\r\n\n", ""};
    QTest::newRow("longest lines") << QStringList{QString(62, 'x'), "s", QString(61, 'y')};
}

// Every line is compared with the log cut the old way, over several rounds of a small ring.
void TestCrashLog::wrapsRound()
{
    QFETCH(QStringList, messages);
    const int maxLength = 64;
    CrashLog log(maxLength);
    QVERIFY(log.isEmpty());
    QString expected;
    for (int i = 0; i < 300; ++i) {
        const QString line = messages.at(i % messages.size()) + QStringLiteral("\r\n");
        log.append(line);
        expected += line;
        keepNewest(&expected, maxLength);
        QCOMPARE(text(log, log.span()), expected);
    }
    QVERIFY(!log.isEmpty());
}

// A crash writes out the span it took while another thread may be writing the next line.
void TestCrashLog::spanSurvivesTheNextLine()
{
    const int maxLength = 64;
    // The buffer needs room beyond the bound: a line of up to 11 units is in the span when this
    // one of 64 is written, 75 together, and the span must still read the same.
    const QString longest = QString(maxLength - 2, 'n') + QStringLiteral("\r\n");
    CrashLog log(maxLength);
    for (int i = 0; i < 200; ++i) {
        log.append(QString(i % 7 + 3, QChar('a' + i % 26)) + QStringLiteral("\r\n"));
        const CrashLog::Span span = log.span();
        const QString before = text(log, span);
        log.append(longest);
        QCOMPARE(text(log, span), before);
    }
}

QTEST_MAIN(TestCrashLog)
#include "tst_crashlog.moc"
