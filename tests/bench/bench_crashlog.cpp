#include <QElapsedTimer>
#include <QtTest>

#include "benchmode.h"
#include "crash/crashhandler.h"

namespace {
const int Warnings = 100000;
const double FloodGoalMs = 500;
} // namespace

// Prints what a flood of warnings costs once the crash log is full, as a decoder that warns
// once per chunk of a picture makes one: every line goes through the crash message handler.
class BenchCrashLog : public QObject
{
    Q_OBJECT

private slots:
    void warningFlood_data();
    void warningFlood();
};

void BenchCrashLog::warningFlood_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short warnings") << 60;
    QTest::newRow("long warnings") << 1000;
}

void BenchCrashLog::warningFlood()
{
    QFETCH(int, length);
    const QByteArray warning = QByteArray("libpng warning: chunk ").leftJustified(length, 'w');
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    CrashHandler::instance()->installMessageHandler();
    for (int i = 0; i < CrashHandler::MaxLogLength / 60; ++i)
        qWarning("%s", warning.constData());

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Warnings; ++i)
        qWarning("%s %d", warning.constData(), i);
    const double floodMs = timer.nsecsElapsed() / 1e6;
    qInstallMessageHandler(previous);

    QDataStream in(CrashHandler::instance()->reportData());
    in.setVersion(QDataStream::Qt_5_2);
    QHash<QString, ReportItem> items;
    QString log;
    in >> items >> log;
    QVERIFY(log.endsWith(QStringLiteral(" %1").arg(Warnings - 1)));
    qInfo("%d warnings of %d characters into a full crash log: %.0f ms, %.2f us each "
          "(goal < %.0f ms: %s)",
          Warnings,
          length,
          floodMs,
          floodMs * 1000 / Warnings,
          FloodGoalMs,
          goalText(floodMs < FloodGoalMs));
}

QTEST_MAIN(BenchCrashLog)
#include "bench_crashlog.moc"
