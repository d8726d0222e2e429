/*
 * Posts the account's login form to the web host and takes the start of the answer as the session
 * id. The password goes through the scramble and then Base64 before it enters the form. Encoding
 * transposes each block and then XORs it; decoding undoes the two steps in reverse order, so both
 * directions share one loop.
 */
#include "core/websession.h"

#include <cstring>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "core/boundedreply.h"
#include "core/constants.h"
#include "core/tools.h"
#include "core/userauth.h"

namespace {

constexpr int MaxGuidLength = 64;
// What the program holds of the reply while it arrives; only its start is the identifier.
constexpr qint64 MaxReplyBytes = 64 * 1024;

// Output byte i has, at bit 7 - j, bit 7 - i of input byte j.
void transposeBlock(const quint8 *in, quint8 *out)
{
    for (int i = 0; i < 8; ++i) {
        quint8 value = 0;
        for (int j = 0; j < 8; ++j) {
            // The transposition is its own inverse, so encoding and decoding can both call it:
            // in[2] = 0x80 gives out[0] = 0x20, and in[0] = 0x20 gives out[2] = 0x80.
            if (in[j] & (0x80 >> i))
                value |= quint8(0x80 >> j);
        }
        out[i] = value;
    }
}

} // namespace

QByteArray transposeScramble(QByteArray data, bool encode, quint8 base)
{
    // A size that already divides by 8 still gains a full block of zeros. Five bytes grow to 8 and
    // then 16, eight bytes to 16 and then 24; k <= blocks takes in the last block as well.
    data.append(QByteArray(8 - data.size() % 8, '\0'));
    const int blocks = data.size() / 8;
    data.append(QByteArray(8, '\0'));
    QByteArray output(data.size(), '\0');
    for (int k = 0; k <= blocks; ++k) {
        const quint8 x = quint8(base + k);
        quint8 block[8];
        std::memcpy(block, data.constData() + 8 * k, 8);
        auto *out = reinterpret_cast<quint8 *>(output.data()) + 8 * k;
        if (encode) {
            transposeBlock(block, out);
            for (int i = 0; i < 8; ++i)
                out[i] ^= x;
        } else {
            for (quint8 &byte : block)
                byte ^= x;
            transposeBlock(block, out);
        }
    }
    return output;
}

QString fetchWebSessionGuid()
{
    const UserAuth auth;
    QString login = auth.login();
    QString password = auth.password();
    if (login.isEmpty())
        login = password = QLatin1String(Session::AnonymousAccount);
    const QByteArray encpass
            = transposeScramble(password.toUtf8(), true, Session::ScrambleBase).toBase64();
    // Percent-encode every value: a bare "+" of the Base64 text would arrive as a space.
    const QByteArray body = "login=" + QUrl::toPercentEncoding(login)
            + "&encpass=" + QUrl::toPercentEncoding(QString::fromLatin1(encpass));

    QNetworkRequest request(QUrl(QStringLiteral("http://%1/login.html").arg(Tools::webHost())));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(Session::WebSessionTimeoutMs);
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, body);
    const BoundedReply answer(reply, MaxReplyBytes);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would then
    // never quit.
    if (!reply->isFinished())
        loop.exec();
    const QString text
            = answer.succeeded() ? QString::fromUtf8(answer.body().left(MaxGuidLength)) : QString();
    delete reply;
    // An answer that opens with a tag is a page and not an id.
    return text.startsWith(QLatin1Char('<')) ? QString() : text;
}
