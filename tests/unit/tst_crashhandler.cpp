/*
 * Tests the crash handler's report, log and lookup tables without a real crash. The tests that log
 * lines or add items share the one object from CrashHandler::instance(), so what one leaves there
 * is still present in the next, and checks look for their own entries or at the end of the log.
 * They read the state back through decode(), which unpacks reportData(). Qt Test runs the slots in
 * the order they are declared, and the last two depend on it: one floods the log, the other
 * freezes the handler for good.
 */
#include "crash/crashdetails.h"
#include "crash/crashhandler.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/stat.h>

// A test that needs its own lines or items in the report has to be declared above
// frozenReportStaysPut().
class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void encodesOneItemAndNullLog();
    void laterItemReplacesEarlier();
    void messageLogLines();
    void concurrentLoggingWhileAddingItems();
    void descriptions_data();
    void descriptions();
    void filter_data();
    void filter();
    void codesFromSignals_data();
    void codesFromSignals();
    void pipeNameEndsInProcessId();
    void dumpFolderIsOursAlone();
    void logKeepsNewestWholeLines();
    void frozenReportStaysPut();

private:
    static void decode(QHash<QString, ReportItem> *items, QString *log);
};

// Hands its results back through pointers because the QtTest checks return without a value, so
// they need a void function. The stream version has to match the one the report is written with,
// and atEnd() proves that nothing follows the log.
void TestCrashHandler::decode(QHash<QString, ReportItem> *items, QString *log)
{
    QDataStream in(CrashHandler::instance()->reportData());
    in.setVersion(QDataStream::Qt_5_2);
    in >> *items >> *log;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
}

void TestCrashHandler::encodesOneItemAndNullLog()
{
    QHash<QString, ReportItem> items;
    items.insert(QStringLiteral("Login"),
                 ReportItem(QStringLiteral("abc"), ReportItem::CustomField));
    // Big-endian throughout: one item, then a key of 10 bytes, which is "Login" in UTF-16. The
    // text "abc" is stored as 3 single bytes. The closing ffffffff is how QDataStream marks a null
    // QString; an empty one would have length 0.
    const QByteArray expected = QByteArray::fromHex("00000001"
                                                    "0000000a004c006f00670069006e"
                                                    "00"
                                                    "00000003616263"
                                                    "ffffffff");
    QCOMPARE(CrashHandler::encodeReport(items, QString()).toHex(), expected.toHex());
}

void TestCrashHandler::laterItemReplacesEarlier()
{
    CrashHandler *handler = CrashHandler::instance();
    handler->addReportItem(QStringLiteral("Twice"), QStringLiteral("first"), ReportItem::Text);
    // Same name, but other data and another kind: both have to be replaced, not only the data.
    handler->addReportItem(QStringLiteral("Twice"), QByteArray("/tmp/second"), ReportItem::File);
    QHash<QString, ReportItem> items;
    QString log;
    decode(&items, &log);
    QCOMPARE(items.count(QStringLiteral("Twice")), 1);
    const ReportItem item = items.value(QStringLiteral("Twice"));
    QCOMPARE(item.data, QByteArray("/tmp/second"));
    QCOMPARE(int(item.kind), int(ReportItem::File));
    QVERIFY(item.include);
}

// The only test that installs the crash message handler; it puts QtTest's back.
void TestCrashHandler::messageLogLines()
{
    CrashHandler *handler = CrashHandler::instance();
    // Passing null puts Qt's default handler in place and returns the one QtTest had set, which is
    // kept for restoring.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    handler->installMessageHandler();
    qDebug("first a");
    qWarning("then b");
    qCritical("last c");
    qInfo("not logged");
    // Restored before the first check, because a failing check leaves the function at once and
    // would leave the crash handler installed for the tests that follow.
    qInstallMessageHandler(previous);

    QHash<QString, ReportItem> items;
    QString log;
    decode(&items, &log);
    QVERIFY(!log.endsWith(QLatin1Char('\n')));
    // The separator stands between entries and not after the last, so the split gives no empty
    // tail.
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() >= 3);
    const QString stamp
            = QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] ");
    const QStringList expected = {QStringLiteral("qDebug: first a"),
                                  QStringLiteral("qWarning: then b"),
                                  QStringLiteral("qCritical: last c")};
    for (int i = 0; i < 3; ++i) {
        // Counts from the end, since the log may hold older lines. This also proves that the
        // qInfo() line was left out: it would have taken the last place.
        const QString line = lines.at(lines.size() - 3 + i);
        QVERIFY2(QRegularExpression(stamp + QRegularExpression::escape(expected.at(i)) + '$')
                         .match(line)
                         .hasMatch(),
                 qPrintable(line));
    }
    // Skips the "[" and takes the 23 characters of the stamp, 10 for the date, a space and 12 for
    // the time.
    QDateTime logged = QDateTime::fromString(lines.last().mid(1, 23),
                                             QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // The parsed time is taken as local. This relabels it as UTC without shifting the hours, so
    // the comparison holds in any time zone.
    logged.setTimeSpec(Qt::UTC);
    QVERIFY(qAbs(logged.toUTC().msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
}

// Four workers log 300 lines each and add an item at every tenth, all on the same handler. Nothing
// may be lost or torn, and the lines of one worker must keep their order, though workers may
// interleave. The log's bound has to leave room for all 1200 lines, or the first ones would be
// missing.
void TestCrashHandler::concurrentLoggingWhileAddingItems()
{
    CrashHandler *handler = CrashHandler::instance();
    const int threads = 4;
    const int perThread = 300;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // The number t is captured by value because the loop changes it while the thread objects
        // wait to be started.
        workers << QThread::create([handler, t] {
            for (int i = 0; i < perThread; ++i) {
                handler->logLine(QStringLiteral("worker %1 line %2").arg(t).arg(i));
                if (i % 10 == 0)
                    handler->addReportItem(QStringLiteral("worker %1 item %2").arg(t).arg(i),
                                           QString::number(i),
                                           ReportItem::CustomField);
            }
        });
    }
    for (QThread *worker : workers)
        worker->start();
    for (QThread *worker : workers) {
        // The limit of a minute turns a deadlock into a failed test. The thread is deleted only
        // once it has finished.
        QVERIFY(worker->wait(60000));
        delete worker;
    }

    QHash<QString, ReportItem> items;
    QString log;
    decode(&items, &log);
    const QRegularExpression line(QStringLiteral("^\\[[-0-9 :.]{23}\\] worker (\\d) line (\\d+)$"));
    QVector<int> next(threads, 0);
    for (const QString &text : log.split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = line.match(text);
        // Lines left by earlier tests don't fit the pattern and are passed over. A damaged worker
        // line is skipped too, but then the next number or the final count is wrong.
        if (!match.hasMatch())
            continue;
        const int t = match.captured(1).toInt();
        QCOMPARE(match.captured(2).toInt(), next[t]);
        ++next[t];
    }
    QCOMPARE(next, QVector<int>(threads, perThread));
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; i += 10)
            QVERIFY(items.contains(QStringLiteral("worker %1 item %2").arg(t).arg(i)));
    }
}

void TestCrashHandler::descriptions_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");
    // The u suffix matters: a value has to have the column's exact type, quint32, or QtTest stops
    // the run.
    QTest::newRow("breakpoint") << 0x80000003u
                                << "EXCEPTION_BREAKPOINT: A breakpoint was encountered.";
    QTest::newRow("access") << 0xC0000005u
                            << "EXCEPTION_ACCESS_VIOLATION: The thread tried to read from or "
                               "write to a virtual address for which it does not have the "
                               "appropriate access.";
    QTest::newRow("stack") << 0xC00000FDu
                           << "EXCEPTION_STACK_OVERFLOW: The thread used up its stack.";
    QTest::newRow("int divide") << 0xC0000094u
                                << "EXCEPTION_INT_DIVIDE_BY_ZERO: The thread tried to divide an "
                                   "integer value by an integer divisor of zero.";
    // This code has no text of its own, though filter_data() expects a dump for it and
    // codesFromSignals_data() expects it for SIGABRT.
    QTest::newRow("abort") << 0x40000015u << "Unknown exception code";
    QTest::newRow("zero") << 0u << "Unknown exception code";
}

void TestCrashHandler::descriptions()
{
    QFETCH(quint32, code);
    QFETCH(QString, text);
    char buffer[CrashHandler::DescriptionSize];
    // Filling the buffer first exposes a missing terminator: the conversion stops at the first
    // zero byte, so leftover "x" characters would show up in the text.
    std::memset(buffer, 'x', sizeof buffer);
    CrashHandler::exceptionDescription(code, buffer);
    QCOMPARE(QString::fromLatin1(buffer), text);
}

// True means that the exception is worth a dump. Neighbouring codes can differ: 0xC000008C is
// dumped and 0xC000008D is not, and an integer division by zero is dumped while a floating-point
// one is not.
void TestCrashHandler::filter_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("dump");
    QTest::newRow("access") << 0xC0000005u << true;
    QTest::newRow("array bounds") << 0xC000008Cu << true;
    QTest::newRow("denormal") << 0xC000008Du << false;
    QTest::newRow("float divide") << 0xC000008Eu << false;
    QTest::newRow("underflow") << 0xC0000093u << false;
    QTest::newRow("int divide") << 0xC0000094u << true;
    QTest::newRow("multiple faults") << 0xC00002B4u << false;
    QTest::newRow("multiple traps") << 0xC00002B5u << false;
    QTest::newRow("abort") << 0x40000015u << true;
}

void TestCrashHandler::filter()
{
    QFETCH(quint32, code);
    QFETCH(bool, dump);
    QCOMPARE(CrashHandler::exceptionFilter(code), dump);
}

// Maps a POSIX signal and its detail code to a Windows exception code. The casts are there because
// the detail codes may be enumerators, while the column holds int.
void TestCrashHandler::codesFromSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("signalCode");
    QTest::addColumn<bool>("belowStack");
    QTest::addColumn<quint32>("code");
    QTest::newRow("segv") << SIGSEGV << int(SEGV_MAPERR) << false << 0xC0000005u;
    // Same signal and detail code as the row above; the flag alone turns an access violation into
    // a stack overflow.
    QTest::newRow("overflow") << SIGSEGV << int(SEGV_MAPERR) << true << 0xC00000FDu;
    QTest::newRow("bus address") << SIGBUS << int(BUS_ADRERR) << false << 0xC0000005u;
    QTest::newRow("bus align") << SIGBUS << int(BUS_ADRALN) << false << 0x80000002u;
    QTest::newRow("bus object") << SIGBUS << int(BUS_OBJERR) << false << 0xC0000006u;
    QTest::newRow("ill") << SIGILL << int(ILL_ILLOPN) << false << 0xC000001Du;
    QTest::newRow("privileged") << SIGILL << int(ILL_PRVOPC) << false << 0xC0000096u;
    QTest::newRow("int divide") << SIGFPE << int(FPE_INTDIV) << false << 0xC0000094u;
    QTest::newRow("int overflow") << SIGFPE << int(FPE_INTOVF) << false << 0xC0000095u;
    QTest::newRow("float divide") << SIGFPE << int(FPE_FLTDIV) << false << 0xC000008Eu;
    QTest::newRow("float overflow") << SIGFPE << int(FPE_FLTOVF) << false << 0xC0000091u;
    QTest::newRow("float underflow") << SIGFPE << int(FPE_FLTUND) << false << 0xC0000093u;
    QTest::newRow("float inexact") << SIGFPE << int(FPE_FLTRES) << false << 0xC000008Fu;
    QTest::newRow("float invalid") << SIGFPE << int(FPE_FLTINV) << false << 0xC0000090u;
    QTest::newRow("subscript") << SIGFPE << int(FPE_FLTSUB) << false << 0xC000008Cu;
    QTest::newRow("breakpoint") << SIGTRAP << int(TRAP_BRKPT) << false << 0x80000003u;
    QTest::newRow("trace") << SIGTRAP << int(TRAP_TRACE) << false << 0x80000004u;
    QTest::newRow("abort") << SIGABRT << int(SI_TKILL) << false << 0x40000015u;
}

void TestCrashHandler::codesFromSignals()
{
    QFETCH(int, signal);
    QFETCH(int, signalCode);
    QFETCH(bool, belowStack);
    QFETCH(quint32, code);
    QCOMPARE(CrashHandler::exceptionCode(signal, signalCode, belowStack), code);
}

// For process 4321 the name must end in ".4321i". What stands between prefix and suffix is left
// open, but a second call has to give the same name.
void TestCrashHandler::pipeNameEndsInProcessId()
{
    const QString name = CrashHandler::pipeName();
    QVERIFY(name.startsWith(QLatin1String("\\\\.\\pipe\\KavroCrashServer.")));
    QVERIFY(name.endsWith(QStringLiteral(".%1i").arg(QCoreApplication::applicationPid())));
    QCOMPARE(CrashHandler::pipeName(), name);
}

void TestCrashHandler::dumpFolderIsOursAlone()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString fresh = base.filePath(QStringLiteral("fresh"));
    QVERIFY(CrashHandler::prepareDumpFolder(fresh));
    struct stat info = {};
    // Uses lstat() so that a link would be described as itself. The mask 07777 also covers the
    // set-id and sticky bits, so none of them may be set.
    QCOMPARE(lstat(QFile::encodeName(fresh).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    // Calling it again on its own folder has to succeed, as the folder outlives the call that made
    // it.
    QVERIFY(CrashHandler::prepareDumpFolder(fresh));

    const QString open = base.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkdir(open));
    // The mode is set explicitly because the one mkdir gives depends on the umask. With read and
    // search rights for others the folder must be refused, although the same user owns it.
    QVERIFY(QFile::setPermissions(open,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(!CrashHandler::prepareDumpFolder(open));

    const QString link = base.filePath(QStringLiteral("link"));
    // The target was accepted above, so the refusal can only come from the link itself.
    QVERIFY(QFile::link(fresh, link));
    QVERIFY(!CrashHandler::prepareDumpFolder(link));

    const QString file = base.filePath(QStringLiteral("file"));
    QFile regular(file);
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    QVERIFY(!CrashHandler::prepareDumpFolder(file));
    // No folder can be created below a regular file, and this has to come back as false.
    QVERIFY(!CrashHandler::prepareDumpFolder(file + QStringLiteral("/below")));
}

// Runs last but one: it fills the shared log to its bound and takes it round the ring, which
// holds twice that.
void TestCrashHandler::logKeepsNewestWholeLines()
{
    CrashHandler *handler = CrashHandler::instance();
    const QString filler(1000, QLatin1Char('f'));
    // An entry is 26 characters of stamp, 1000 of filler and 2 of separator, so 800 of them come
    // to about 822,000 characters.
    for (int i = 0; i < 800; ++i)
        handler->logLine(filler);
    const QString newest = QStringLiteral("newest \u017c\u00f3\u0142w \U0001F600\r\nnext line");
    handler->logLine(newest);
    QHash<QString, ReportItem> items;
    QString log;
    decode(&items, &log);
    QVERIFY(log.size() <= CrashHandler::MaxLogLength);
    // Old entries are dropped whole, so up to one entry of 1028 characters may stay unused below
    // the bound; 1100 leaves a little slack.
    QVERIFY(log.size() > CrashHandler::MaxLogLength - 1100);
    QVERIFY(log.startsWith(QLatin1Char('[')));
    QVERIFY(log.endsWith(QLatin1String("] ") + newest));
    // With n fillers left there are n separators before the newest message and one more line break
    // inside it. The count less one is therefore n, provided that every filler left is complete.
    QCOMPARE(log.count(filler), log.count(QLatin1String("\r\n")) - 1);

    // A single message beyond the bound is cut, not lost, and keeps no half of a character.
    const QString head(CrashHandler::MaxLogLength - 33, QLatin1Char('h'));
    // The character after head takes two UTF-16 units and lies where the text is cut. Keeping one
    // unit would leave half a pair, so both go and the log ends with head. The 33 depends on where
    // the cut falls.
    handler->logLine(head + QStringLiteral("\U0001F600")
                     + QString(CrashHandler::MaxLogLength, 'h'));
    decode(&items, &log);
    QVERIFY(log.size() <= CrashHandler::MaxLogLength);
    QVERIFY(log.startsWith(QLatin1Char('[')));
    QVERIFY(log.endsWith(QLatin1String("] ") + head));
}

// Runs last: the frozen handler takes no more lines. What the crash path writes out is the
// buffer as the handler gives it.
void TestCrashHandler::frozenReportStaysPut()
{
    CrashHandler *handler = CrashHandler::instance();
    handler->logLine(QStringLiteral("before the crash"));
    CrashDetails::Piece pieces[CrashHandler::ReportPieces];
    // The pieces are filled here but written out only after the later calls, so what they point to
    // has to stay unchanged meanwhile.
    handler->freezeReport(pieces);
    const QByteArray frozen = handler->reportData();

    // None of these three calls may change the report or fail; they are simply without effect once
    // the handler is frozen.
    handler->logLine(QStringLiteral("after the crash"));
    handler->addReportItem(QStringLiteral("Late"), QStringLiteral("item"), ReportItem::Text);
    handler->logLine(QStringLiteral("later still"));
    QCOMPARE(handler->reportData(), frozen);
    QTemporaryFile file;
    QVERIFY(file.open());
    QVERIFY(CrashDetails::write(file.handle(), pieces, CrashHandler::ReportPieces, {}));
    QVERIFY(file.seek(0));
    const QByteArray written = file.readAll();
    // The length line holds digits alone, so the first line feed ends it. The joined pieces after
    // it must equal reportData() byte for byte, and the length must be their total.
    QCOMPARE(written.mid(written.indexOf('\n') + 1, frozen.size()), frozen);
    QCOMPARE(written.left(written.indexOf('\n')), QByteArray::number(frozen.size()));
    QHash<QString, ReportItem> items;
    QString log;
    // Freezing stops changes but not reading, so the report can still be decoded.
    decode(&items, &log);
    QVERIFY(log.endsWith(QLatin1String("] before the crash")));
    QVERIFY(!items.contains(QStringLiteral("Late")));
}

QTEST_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
