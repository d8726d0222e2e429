#pragma once

#include <QHostAddress>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVector>

// The fake service in a process of its own, driven through its control lines. Each wait takes
// the earliest matching event line that no earlier wait took.
class PeerProcess : public QObject
{
    Q_OBJECT

public:
    explicit PeerProcess(QObject *parent = nullptr);
    ~PeerProcess() override;

    // Starts the service on a loopback address of its own; false when it did not come up.
    bool start(const QStringList &arguments);
    QString address() const { return m_address; }
    // The port actually listening for a requested one (0 asks the system to choose).
    quint16 port(quint16 requested = 0) const;
    bool failedToListen() const;

    void command(const QString &line);
    // The next event line starting with prefix, or an empty text after the time-out.
    QString waitFor(const QString &prefix, int timeoutMs = 10000);
    int count(const QString &prefix) const;
    QStringList lines() const { return m_lines; }

    // A loopback address other than 127.0.0.1, so that fixed ports do not collide between tests.
    static QString uniqueLoopback();

private:
    void readLines();

    QProcess m_process;
    QString m_address;
    QStringList m_lines;
    QVector<bool> m_taken;
    QByteArray m_partial;
};
