/*
 * Raises real SIGTERM and SIGINT in the test process. The tests check that TerminationWatcher
 * turns them into one Qt signal from the event loop, that a second watcher stays uninstalled
 * beside the first, and that destroying a watcher restores the handlers it found.
 */
#include <csignal>

#include <QSignalSpy>
#include <QtTest>

#include "platform/terminationwatcher.h"

namespace {

// Written inside a signal handler, hence the type the standard allows there; volatile makes each
// read fetch it anew.
volatile sig_atomic_t recorded = 0;

void recordSignal(int signal)
{
    recorded = signal;
}

} // namespace

class TestTerminationWatcher : public QObject
{
    Q_OBJECT

private slots:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void onlyOneWatcherAtATime();
    void previousHandlerComesBack();
};

void TestTerminationWatcher::signalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("raised");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
    QTest::newRow("SIGINT") << int(SIGINT) << 1;
    QTest::newRow("SIGTERM three times before the loop runs") << int(SIGTERM) << 3;
}

// The process lives on, and the request comes from the event loop, not from the handler.
void TestTerminationWatcher::signalReachesTheEventLoop()
{
    QFETCH(int, signal);
    QFETCH(int, raised);
    TerminationWatcher watcher;
    QVERIFY(watcher.isInstalled());
    QSignalSpy spy(&watcher, &TerminationWatcher::terminationRequested);
    for (int i = 0; i < raised; ++i)
        QCOMPARE(::raise(signal), 0);
    // raise() returns once the handler has run, yet nothing may be emitted before the loop turns.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    // wait() ends at the first emission. Another pass over the events would reveal a second one,
    // so three raises must merge into one.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
}

void TestTerminationWatcher::onlyOneWatcherAtATime()
{
    TerminationWatcher first;
    TerminationWatcher second;
    QVERIFY(first.isInstalled());
    QVERIFY(!second.isInstalled());
    QSignalSpy spy(&first, &TerminationWatcher::terminationRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(spy.wait(5000));
}

void TestTerminationWatcher::previousHandlerComesBack()
{
    struct sigaction own = {};
    own.sa_handler = &recordSignal;
    sigemptyset(&own.sa_mask);
    struct sigaction testlib[2] = {};
    QCOMPARE(sigaction(SIGTERM, &own, &testlib[0]), 0);
    QCOMPARE(sigaction(SIGINT, &own, &testlib[1]), 0);
    // Construction and destruction back to back: the handlers set above must be in force again.
    delete new TerminationWatcher;
    recorded = 0;
    QCOMPARE(::raise(SIGTERM), 0);
    QCOMPARE(int(recorded), int(SIGTERM));
    QCOMPARE(::raise(SIGINT), 0);
    QCOMPARE(int(recorded), int(SIGINT));
    sigaction(SIGTERM, &testlib[0], nullptr);
    sigaction(SIGINT, &testlib[1], nullptr);
}

QTEST_GUILESS_MAIN(TestTerminationWatcher)
#include "tst_terminationwatcher.moc"
