#include "core/boundedreply.h"

#include <QNetworkReply>

BoundedReply::BoundedReply(QNetworkReply *reply, qint64 limit, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_limit(limit)
{
    connect(reply, &QIODevice::readyRead, this, &BoundedReply::take);
    connect(reply, &QNetworkReply::finished, this, &BoundedReply::take);
    take();
}

// Qt may end a reply whose connection closed mid-body without an error; a body shorter than its
// declared length is cut all the same. An inflated body declares none: Qt drops the header.
bool BoundedReply::succeeded() const
{
    if (m_exceeded || !m_reply->isFinished() || m_reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return !declared.isValid() || m_body.size() >= declared.toLongLong();
}

// Reads what Qt holds, and no more than one byte beyond the limit, so that a body far too large
// is never held whole; read() would make a buffer of the size asked for at once.
void BoundedReply::take()
{
    if (m_exceeded || !m_reply->isOpen())
        return;
    while (m_body.size() <= m_limit) {
        const qint64 wanted = qMin(m_reply->bytesAvailable(), m_limit + 1 - m_body.size());
        if (wanted <= 0)
            return;
        const QByteArray piece = m_reply->read(wanted);
        if (piece.isEmpty())
            return;
        m_body += piece;
    }
    m_exceeded = true;
    m_body = QByteArray();
    m_reply->abort();
}
