#pragma once

#include <csignal>

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the event loop, so that the session's end closes the
// program as the user's close would, with its saves. The handler only writes one byte to a pipe:
// nothing else there would be async-signal-safe. One watcher at a time; the destructor puts the
// previous handlers back.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    // False when the pipe could not be made or another watcher is installed.
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    static void handleSignal(int signal);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
    int m_readEnd = -1;
    struct sigaction m_previous[2] = {};
};
