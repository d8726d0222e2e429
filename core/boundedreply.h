#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// Reads a reply into memory up to a limit, counted on the bytes Qt hands over, that is after it
// has inflated a compressed body: a reply beyond the limit is aborted and yields nothing, as a
// failed one does. Serves every reply the program keeps in memory.
class BoundedReply : public QObject
{
    Q_OBJECT

public:
    BoundedReply(QNetworkReply *reply, qint64 limit, QObject *parent = nullptr);

    // What arrived so far; once the reply finished, its whole body. Empty once beyond the limit.
    const QByteArray &body() const { return m_body; }
    bool exceeded() const { return m_exceeded; }
    // A finished reply that ended without an error and within the limit.
    bool succeeded() const;

private slots:
    void take();

private:
    QNetworkReply *m_reply;
    qint64 m_limit;
    QByteArray m_body;
    bool m_exceeded = false;
};
