/*
 * Wraps a message together with what is needed to unwrap it, and unwraps it again. wrapMessage
 * pads and encrypts, appends a trailer with the key parameters, reverses a front part of random
 * length and appends that length as a scaled double. unwrapMessage undoes these steps from the
 * last to the first and returns an empty array when a length or range check fails.
 */
#include "core/messagewrapping.h"

#include <algorithm>
#include <cmath>

#include <QDataStream>

#include "core/aescbc.h"
#include "core/constants.h"
#include "core/tools.h"

namespace {

// One byte of selector and three 32-bit integers.
constexpr int TrailerLength = 13;
constexpr int SplitLength = 8;
constexpr int PadUnit = 32;

struct Trailer
{
    quint8 selector = 0;
    qint32 pad = 0;
    qint32 a = 0;
    qint32 b = 0;
};

void reverseFront(QByteArray &data, int count)
{
    std::reverse(data.begin(), data.begin() + count);
}

QByteArray crypt(const QByteArray &in, int a, int b, char selector, bool encrypting)
{
    // The parameters go in swapped, b first. Both directions pass through here and so agree on the
    // key.
    return AesCbc::cryptBlocks(in, buildMessageKey(b, a, selector), encrypting);
}

// The split point, or -1 when the trailing double does not name one inside the message.
qint64 readSplit(const QByteArray &wrapped, int bodyLength)
{
    QDataStream in(wrapped.right(SplitLength));
    in.setVersion(QDataStream::Qt_5_0);
    double d = 0;
    in >> d;
    if (in.status() != QDataStream::Ok || !std::isfinite(d) || d <= 0)
        return -1;
    // Rounding restores the whole number that the division by SplitScale may have left slightly
    // off.
    const double k = std::round(d * Wire::SplitScale);
    if (k > bodyLength)
        return -1;
    return qint64(k);
}

bool readTrailer(const QByteArray &x, Trailer &t)
{
    QDataStream in(x.right(TrailerLength));
    in.setVersion(QDataStream::Qt_5_0);
    in >> t.selector >> t.pad >> t.a >> t.b;
    const int dataLength = x.size() - TrailerLength;
    return in.status() == QDataStream::Ok && t.selector >= quint8(Wire::FirstSelector)
            && t.selector <= quint8(Wire::LastSelector) && t.pad >= 1 && t.pad <= PadUnit
            && t.pad <= dataLength;
}

} // namespace

void reverseBytes(QByteArray &data)
{
    reverseFront(data, data.size());
}

QByteArray buildMessageKey(int a, int b, char selector)
{
    if (selector < Wire::FirstSelector || selector > Wire::LastSelector)
        return QByteArray();
    QByteArray key(Wire::MessageKeyLength, Qt::Uninitialized);
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(Wire::messageKeyByte(selector, quint32(a), quint32(b), quint32(i)));
    return key;
}

QByteArray wrapMessage(QByteArray plain)
{
    const char selector = char(Tools::randomInt(97, 107));
    const int a = Tools::randomInt(1, 250);
    const int b = Tools::randomInt(1, 250);
    // A full unit is added when the size already fits, so pad is 1 to 32: 40 bytes get 24, and 64
    // get 32.
    const int pad = PadUnit - plain.size() % PadUnit;
    for (int i = 0; i < pad; ++i)
        plain.append(char(Tools::randomNonDigitByte()));

    QByteArray x = crypt(plain, a, b, selector, true);
    QDataStream trailer(&x, QIODevice::WriteOnly | QIODevice::Append);
    trailer.setVersion(QDataStream::Qt_5_0);
    trailer << quint8(selector) << qint32(pad) << qint32(a + Wire::OffsetA)
            << qint32(b + Wire::OffsetB);

    const int k = Tools::randomInt(2, x.size() - 2);
    // The reversed part may reach into the trailer, so unwrapMessage must undo it before reading
    // the trailer.
    reverseFront(x, k);
    QDataStream split(&x, QIODevice::WriteOnly | QIODevice::Append);
    split.setVersion(QDataStream::Qt_5_0);
    split << double(k) / Wire::SplitScale;
    return x;
}

QByteArray unwrapMessage(QByteArray wrapped)
{
    if (wrapped.size() <= SplitLength)
        return QByteArray();
    const int bodyLength = wrapped.size() - SplitLength;
    const qint64 k = readSplit(wrapped, bodyLength);
    if (k < 0)
        return QByteArray();
    wrapped.truncate(bodyLength);
    reverseFront(wrapped, int(k));

    // A wrapped message of 85 bytes has a body of 77 and data of 64; with a pad of 24, 40 plain
    // bytes remain.
    const int dataLength = bodyLength - TrailerLength;
    if (dataLength <= 0 || dataLength % PadUnit != 0)
        return QByteArray();
    Trailer t;
    if (!readTrailer(wrapped, t))
        return QByteArray();
    // Wrap-around subtraction: a damaged parameter only gives another key.
    const int a = int(quint32(t.a) - quint32(Wire::OffsetA));
    const int b = int(quint32(t.b) - quint32(Wire::OffsetB));
    wrapped.truncate(dataLength);
    QByteArray plain = crypt(wrapped, a, b, char(t.selector), false);
    plain.truncate(dataLength - t.pad);
    return plain;
}
