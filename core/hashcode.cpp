#include "core/hashcode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include <QCryptographicHash>
#include <QDataStream>
#include <QRandomGenerator>
#include <QtEndian>
#include <QRegularExpression>

#include "core/aescbc.h"
#include "core/messagewrapping.h"
#include "core/constants.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/streamreader.h"
#include "core/tools.h"

namespace {
constexpr int keyHeadSize = 23;
constexpr int ivTailSize = 12;
constexpr int pathDigits = 9;
constexpr char currentVersion = 'd';
// The record carries the server id plus the offset in a qint32: ids and numbers beyond these
// would wrap.
constexpr qint32 largestServerId
        = std::numeric_limits<qint32>::max() - Session::HashcodeServerOffset;
constexpr qint32 smallestServerNumber
        = std::numeric_limits<qint32>::min() + Session::HashcodeServerOffset;

bool isOldVersion(char version)
{
    return quint8(version) < quint8(currentVersion);
}

// Lambdas rather than functions, so that the searches over whole key texts inline them.
// Every character of a key text is tested: most are above the space and take one comparison.
const auto isBlank = [](QChar c) {
    const ushort u = c.unicode();
    return u <= ' ' && (u == '\n' || u == '\r' || u == '\t' || u == ' ');
};

QString withoutBlanks(const QString &text)
{
    QString result = text.trimmed();
    if (std::none_of(result.cbegin(), result.cend(), isBlank))
        return result;
    const QChar *end = std::remove_if(result.begin(), result.end(), isBlank);
    result.truncate(int(end - result.constData()));
    return result;
}

const auto isAsciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };

QString digitsOf(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    std::copy_if(text.cbegin(), text.cend(), std::back_inserter(digits), isAsciiDigit);
    return digits;
}

// What each Latin-1 character of a key text's body reads back as: rot13 for the letters, '-'
// back to '+'.
struct BodyBytes
{
    constexpr BodyBytes()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = char(c);
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = char('A' + (i + 13) % 26);
            value['a' + i] = char('a' + (i + 13) % 26);
        }
        value[int('-')] = '+';
    }
    char value[256] = {};
};
constexpr BodyBytes bodyBytes;

// The part of a key text between its head and tail, read back in one pass: reversed, rot13 and
// '-' back to '+', as Latin-1 bytes ('?' for what has none, as QString::toLatin1 gives).
QByteArray decodedBody(const QString &text, int from, int count)
{
    QByteArray body(count, Qt::Uninitialized);
    const ushort *in = text.utf16() + from + count;
    for (char &c : body) {
        const ushort u = *--in;
        c = u < 0x100 ? bodyBytes.value[u] : '?';
    }
    return body;
}

// The offset of c at or after from, -1 when there is none: memchr, as QByteArray searches
// byte by byte.
int offsetOf(const QByteArray &bytes, char c, int from)
{
    const auto *found = static_cast<const char *>(
            std::memchr(bytes.constData() + from, c, size_t(bytes.size() - from)));
    return found ? int(found - bytes.constData()) : -1;
}

// The offset of the comma that closes the first ".text," at or after from, the dot's in *dot;
// -1 when there is none.
int parameterEnd(const QByteArray &body, int from, int *dot)
{
    *dot = offsetOf(body, '.', from);
    return *dot < 0 ? -1 : offsetOf(body, ',', *dot + 1);
}

// The Latin-1 text as QString::toInt reads it; plain digits that cannot overflow, as every
// writer gives them, without the conversion.
int decimalValue(const char *text, int size)
{
    if (size < 1 || size > 9
        || !std::all_of(text, text + size, [](char c) { return c >= '0' && c <= '9'; }))
        return QString::fromLatin1(text, size).toInt();
    int value = 0;
    for (const char *end = text + size; text != end; ++text)
        value = value * 10 + (*text - '0');
    return value;
}

// Takes every ".text," out of the body, the first one of them ending at comma.
void removeParameters(QByteArray &body, int dot, int comma)
{
    do {
        body.remove(dot, comma - dot + 1);
        comma = parameterEnd(body, dot, &dot);
    } while (comma >= 0);
}

// The value of each byte in the standard Base64 alphabet, -1 for every other byte.
struct Base64Values
{
    constexpr Base64Values()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = qint8(i);
            value['a' + i] = qint8(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = qint8(52 + i);
        value[int('+')] = 62;
        value[int('/')] = 63;
    }
    qint8 value[256] = {};
};
constexpr Base64Values base64Values;

// Decodes into out, which may be in itself: the output never overtakes the input.
int decodeBase64Into(const char *in, int size, char *out)
{
    const char *end = in + size;
    int written = 0;
    // Whole groups of four alphabet characters, as nearly all of a body is, three bytes at a
    // time; after a group no bits are left over, so the general loop can take over anywhere.
    for (; end - in >= 4; in += 4) {
        const int a = base64Values.value[quint8(in[0])];
        const int b = base64Values.value[quint8(in[1])];
        const int c = base64Values.value[quint8(in[2])];
        const int d = base64Values.value[quint8(in[3])];
        if ((a | b | c | d) < 0)
            break;
        const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        out[written++] = char(group >> 16);
        out[written++] = char(group >> 8);
        out[written++] = char(group);
    }
    quint32 bits = 0;
    int count = 0;
    for (; in != end; ++in) {
        const int value = base64Values.value[quint8(*in)];
        if (value < 0)
            continue;
        bits = (bits << 6) | quint32(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out[written++] = char(bits >> count);
        }
    }
    return written;
}

// The key texts of one server all unwrap its base directory, and the unwrapping depends on the
// bytes alone: keep the last one.
QString baseDirectoryOf(const QByteArray &wrapped)
{
    thread_local QByteArray lastWrapped;
    thread_local QString lastDirectory;
    if (wrapped != lastWrapped) {
        lastDirectory = QString::fromUtf8(unwrapMessage(wrapped));
        lastWrapped = wrapped;
    }
    return lastDirectory;
}
} // namespace

Hashcode::Hashcode()
    : QObject(nullptr)
{
}

Hashcode::Hashcode(const QString &text)
    : QObject(nullptr)
{
    parse(text);
}

// Parsing the text again gives what a parsed key holds already; a key built from its fields
// or an old one, whose file key is not in its text, is parsed again.
Hashcode::Hashcode(const Hashcode &other)
    : QObject(nullptr)
{
    if (other.m_parsed) {
        m_fields = other.m_fields;
        m_parsed = true;
    } else {
        parse(other.m_fields.text);
    }
    m_selected = other.m_selected;
}

bool Hashcode::parse(QString text)
{
    m_parsed = false;
    text = withoutBlanks(text);
    if (text.isEmpty())
        return false;
    m_fields.text = text;
    const int length = text.size();
    if (length < 5)
        return false;
    const char selector = text.at(length - 5).toLatin1();
    m_fields.version = text.at(length - 3).toLatin1();
    if (length < 8 || selector < 'a' || selector > 'c')
        return false;

    QByteArray body = decodedBody(text, 3, length - 8);
    int first = 0;
    int second = 0;
    if (!readParameters(body, &first, &second))
        return false;

    const QByteArray key = buildFileKey(second, first, selector);
    body.truncate(decodeBase64Into(body.constData(), body.size(), body.data()));
    const QByteArray plain = AesCbc::cryptBlocks(body, key, false);
    const bool old = isOldVersion(m_fields.version);
    if (!(old ? readOldRecord(plain) : readRecord(plain)) || !applyBaseDirectory())
        return false;
    m_parsed = !old;
    return true;
}

// Takes the parameter text out of the body: "B.A" with their offsets, as Base64 without '='.
// The count of '=' that the key text gives changes nothing: Base64 reading skips them.
bool Hashcode::readParameters(QByteArray &body, int *first, int *second) const
{
    int dot = 0;
    const int comma = parameterEnd(body, 0, &dot);
    if (comma < 0)
        return false;
    QByteArray decoded = decodeBase64(body.constData() + dot + 1, comma - dot - 1);
    const int nul = decoded.indexOf('\0');
    if (nul >= 0)
        decoded.truncate(nul);
    removeParameters(body, dot, comma);
    const int split = offsetOf(decoded, '.', 0);
    if (split < 0)
        return false;
    const int end = offsetOf(decoded, '.', split + 1);
    const char *text = decoded.constData();
    *first = decimalValue(text, split) - Session::HashcodeOffsetB;
    *second = decimalValue(text + split + 1, (end < 0 ? decoded.size() : end) - split - 1)
            - Session::HashcodeOffsetA;
    return true;
}

bool Hashcode::readRecord(const QByteArray &plain)
{
    StreamReader in(plain);
    const QString fileName = in.string();
    const qint64 size = in.number<qint64>();
    const QString path = in.string();
    const QString uploader = in.string();
    const qint32 modifier = in.number<qint32>();
    const qint32 serverNumber = in.number<qint32>();
    const QByteArray digest = in.bytes();
    char keyHead[keyHeadSize];
    char ivTail[ivTailSize];
    in.raw(keyHead, keyHeadSize);
    in.raw(ivTail, ivTailSize);
    if (in.status() != QDataStream::Ok || serverNumber < smallestServerNumber)
        return false;

    m_fields.fileName = fileName;
    m_fields.size = size;
    m_fields.path = path;
    m_fields.uploader = uploader;
    m_fields.hashModifier = modifier;
    m_fields.serverId = serverNumber - Session::HashcodeServerOffset;
    m_fields.passwordDigest = digest;
    std::memcpy(m_fields.key, keyHead, keyHeadSize);
    std::memcpy(m_fields.iv + 4, ivTail, ivTailSize);

    quint8 number[pathDigits];
    if (!pathNumber(path, number))
        return false;
    std::memcpy(m_fields.key + keyHeadSize, number, pathDigits);
    qToBigEndian(modifier, m_fields.iv);
    return isComplete(std::any_of(number, number + pathDigits, [](quint8 c) { return c != '0'; }));
}

bool Hashcode::readOldRecord(const QByteArray &plain)
{
    const QList<QByteArray> fields = plain.split('\0');
    if (fields.size() < 6)
        return false;
    m_fields.fileName = QString::fromLocal8Bit(fields.at(0));
    m_fields.size = fields.at(1).toLongLong();
    m_fields.path = QString::fromUtf8(fields.at(2));
    m_fields.uploader = QString::fromUtf8(fields.at(3));
    m_fields.hashModifier = qint32(fields.at(4).toLongLong() / Session::OldModifierFactor);
    const int serverNumber = digitsOf(QString::fromUtf8(fields.at(5))).toInt();
    m_fields.serverId
            = serverNumber - Session::HashcodeServerOffset + (m_fields.version == 'b' ? 1 : 0);
    if (quint8(m_fields.version) >= quint8('b') && fields.size() > 6)
        m_fields.passwordDigest = QByteArray::fromHex(fields.at(6));
    const auto nonZero = [](QChar c) { return isAsciiDigit(c) && c != QLatin1Char('0'); };
    return isComplete(std::any_of(m_fields.path.cbegin(), m_fields.path.cend(), nonZero));
}

bool Hashcode::isComplete(bool positiveNumber) const
{
    return !m_fields.fileName.isEmpty() && !m_fields.path.isEmpty() && m_fields.size != 0
            && m_fields.hashModifier != 0 && positiveNumber;
}

bool Hashcode::applyBaseDirectory()
{
    static const QRegularExpression uploadsPrefix(QStringLiteral(".*?KavroUploads/"));
    if (m_fields.path.startsWith(QLatin1Char('/'))
        && m_fields.path.contains(QLatin1String("KavroUploads/")))
        m_fields.path.remove(uploadsPrefix);
    m_fields.storedPath = m_fields.path;
    const FileServerEntry *entry = server();
    if (!entry)
        return false;
    m_fields.path.prepend(baseDirectoryOf(entry->baseDirectory));
    return true;
}

QString Hashcode::generate()
{
    m_parsed = false;
    m_fields.version = currentVersion;
    quint32 random[12];
    QRandomGenerator::system()->fillRange(random);
    std::memcpy(m_fields.iv, random, sizeof m_fields.iv);
    std::memcpy(m_fields.key, random + 4, sizeof m_fields.key);

    // The reader demands exactly nine digits, so a key with any other count could never be read.
    if (!pathNumber(m_fields.path, m_fields.key + keyHeadSize)
        || m_fields.serverId > largestServerId)
        return QString();
    qToBigEndian(m_fields.hashModifier, m_fields.iv);
    m_fields.uploader = sessionRecord.login;
    return encodeText(writeRecord(m_fields.path));
}

// Old keys derive their file key in another way, which the current form cannot carry.
QString Hashcode::rebuild()
{
    quint8 number[pathDigits];
    if (isOldVersion(m_fields.version) || m_fields.storedPath.isEmpty()
        || !pathNumber(m_fields.storedPath, number) || m_fields.serverId > largestServerId)
        return QString();
    m_parsed = false;
    m_fields.version = currentVersion;
    return encodeText(writeRecord(m_fields.storedPath));
}

QString Hashcode::encodeText(QByteArray record)
{
    const char selector = char(Tools::randomInt('a', 'd'));
    const int a = Tools::randomInt(1, 250);
    const int b = Tools::randomInt(1, 250);
    for (int pad = 32 - record.size() % 32; pad > 0; --pad)
        record.append(char(Tools::randomNonDigitByte()));
    QString body = QString::fromLatin1(
            AesCbc::cryptBlocks(record, buildFileKey(a, b, selector), true).toBase64());

    const QString parameters = QString::number(b + Session::HashcodeOffsetB) + QLatin1Char('.')
            + QString::number(a + Session::HashcodeOffsetA);
    QString encoded = QString::fromLatin1(parameters.toLatin1().toBase64());
    const int exponent = encoded.count(QLatin1Char('='));
    encoded.remove(QLatin1Char('='));
    body.insert(Tools::randomInt(0, body.size()), QLatin1Char('.') + encoded + QLatin1Char(','));
    body.replace(QLatin1Char('+'), QLatin1Char('-'));
    body = reverseString(Tools::rot13(body));

    m_fields.text = QStringLiteral("<-h") + body + QLatin1Char(selector) + QString::number(exponent)
            + QLatin1Char(m_fields.version) + QStringLiteral("->");
    return m_fields.text;
}

QByteArray Hashcode::writeRecord(const QString &path) const
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << m_fields.fileName << m_fields.size << path << m_fields.uploader << m_fields.hashModifier
        << qint32(m_fields.serverId + Session::HashcodeServerOffset) << m_fields.passwordDigest;
    out.writeRawData(reinterpret_cast<const char *>(m_fields.key), keyHeadSize);
    out.writeRawData(reinterpret_cast<const char *>(m_fields.iv + 4), ivTailSize);
    return record;
}

bool Hashcode::checkPassword(const QString &password) const
{
    return m_fields.passwordDigest.isEmpty() || passwordDigest(password) == m_fields.passwordDigest;
}

void Hashcode::setPassword(const QString &password)
{
    edit().passwordDigest = passwordDigest(password);
}

QByteArray Hashcode::passwordDigest(const QString &password)
{
    return QCryptographicHash::hash(reverseString(Tools::rot13(password)).toLocal8Bit(),
                                    QCryptographicHash::Md5);
}

// The digits of the file-name part of a path, into digits when there are exactly nine.
bool Hashcode::pathNumber(const QString &path, quint8 *digits)
{
    int count = 0;
    for (int i = path.lastIndexOf(QLatin1Char('/')) + 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (!isAsciiDigit(c))
            continue;
        if (count == pathDigits)
            return false;
        digits[count++] = quint8(c.unicode());
    }
    return count == pathDigits;
}

FileServerEntry *Hashcode::server() const
{
    return FileServerList::instance()->find(m_fields.serverId);
}

QByteArray Hashcode::buildFileKey(int first, int second, char selector)
{
    if (selector < 'a' || selector > 'c')
        return QByteArray();
    QByteArray key(32, Qt::Uninitialized);
    char *bytes = key.data();
    for (int i = 0; i < 32; ++i)
        bytes[i] = char(Session::fileKeyByte(selector, first, second, i));
    return key;
}

QStringList extractHashcodes(QString text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression breaks(QStringLiteral("<br[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression key(QStringLiteral("(<-h[a-zA-Z0-9\\-?\\.?/?,?=?]+?[a-z]->)"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    text.remove(spaces).remove(breaks);
    QStringList found;
    QRegularExpressionMatchIterator it = key.globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(1));
    return found;
}

QString wrapHashcodeText(QString text)
{
    if (text.contains(QLatin1Char('\n')))
        return text;
    for (int position = 60; position < text.size(); position += 62)
        text.insert(position, QLatin1String("\r\n"));
    return text;
}

QByteArray decodeBase64(const char *data, int size)
{
    QByteArray result(size, Qt::Uninitialized);
    result.truncate(decodeBase64Into(data, size, result.data()));
    return result;
}

QString reverseString(const QString &text)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}
