#include "core/hashcode.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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
#include "core/tools.h"

namespace {
constexpr int keyHeadSize = 23;
constexpr int ivTailSize = 12;
constexpr int pathDigits = 9;
constexpr char currentVersion = 'd';

bool isOldVersion(char version)
{
    return quint8(version) < quint8(currentVersion);
}

// Lambdas rather than functions, so that the searches over whole key texts inline them.
const auto isBlank = [](QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
            || c == QLatin1Char(' ');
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

// The part of a key text between its head and tail, read back in one pass: reversed, rot13 and
// '-' back to '+'.
QString decodedBody(const QString &text, int from, int count)
{
    QString body(count, Qt::Uninitialized);
    const QChar *in = text.constData() + from + count;
    for (QChar &c : body) {
        const QChar next = *--in;
        c = next == QLatin1Char('-') ? QLatin1Char('+') : Tools::rot13(next);
    }
    return body;
}

// The offset of the comma that closes the first ".text," at or after from, the dot's in *dot;
// -1 when there is none.
int parameterEnd(const QString &body, int from, int *dot)
{
    *dot = body.indexOf(QLatin1Char('.'), from);
    return *dot < 0 ? -1 : body.indexOf(QLatin1Char(','), *dot + 1);
}

// Takes every ".text," out of the body, the first one of them ending at comma.
void removeParameters(QString &body, int dot, int comma)
{
    do {
        body.remove(dot, comma - dot + 1);
        comma = parameterEnd(body, dot, &dot);
    } while (comma >= 0);
}

// Reads the record's fields as a data stream of version 13 reads them, straight from the bytes:
// the stream's device layers cost more than the fields themselves.
class RecordReader
{
public:
    explicit RecordReader(const QByteArray &bytes)
        : m_at(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
    {
    }

    bool ok() const { return m_ok; }

    template<typename T>
    T number()
    {
        const char *from = take(sizeof(T));
        return from ? qFromBigEndian<T>(from) : T(0);
    }

    // A length of all ones is a null string, an odd length a damaged one.
    QString string()
    {
        const quint32 bytes = number<quint32>();
        if (!m_ok || bytes == NullLength)
            return QString();
        const char *from = (bytes & 1) ? nullptr : take(bytes);
        if (!from) {
            m_ok = false;
            return QString();
        }
        QString text(int(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<ushort>(from, bytes / 2, text.data());
        return text;
    }

    QByteArray bytes()
    {
        const quint32 length = number<quint32>();
        if (!m_ok || length == NullLength)
            return QByteArray();
        const char *from = take(length);
        return from ? QByteArray(from, int(length)) : QByteArray();
    }

    bool raw(char *out, int size)
    {
        const char *from = take(quint32(size));
        if (from)
            std::memcpy(out, from, size_t(size));
        return from != nullptr;
    }

private:
    static constexpr quint32 NullLength = 0xffffffffu;

    const char *take(quint32 size)
    {
        if (!m_ok || quint64(m_end - m_at) < size) {
            m_ok = false;
            return nullptr;
        }
        const char *from = m_at;
        m_at += size;
        return from;
    }

    const char *m_at;
    const char *m_end;
    bool m_ok = true;
};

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
    const QChar exponent = text.at(length - 4);
    m_fields.version = text.at(length - 3).toLatin1();
    if (length < 8 || selector < 'a' || selector > 'c')
        return false;

    QString body = decodedBody(text, 3, length - 8);
    const int exponentValue = (exponent >= QLatin1Char('0') && exponent <= QLatin1Char('9'))
            ? exponent.unicode() - '0'
            : 0;
    int first = 0;
    int second = 0;
    if (!readParameters(body, exponentValue, &first, &second))
        return false;

    const QByteArray key = buildFileKey(second, first, selector);
    const QByteArray plain
            = AesCbc::cryptBlocks(QByteArray::fromBase64(body.toLatin1()), key, false);
    const bool old = isOldVersion(m_fields.version);
    if (!(old ? readOldRecord(plain) : readRecord(plain)) || !applyBaseDirectory())
        return false;
    m_parsed = !old;
    return true;
}

// Takes the parameter text out of the body: "B.A" with their offsets, as Base64 without '='.
bool Hashcode::readParameters(QString &body, int exponent, int *first, int *second) const
{
    int dot = 0;
    const int comma = parameterEnd(body, 0, &dot);
    if (comma < 0)
        return false;
    const QString encoded
            = body.mid(dot + 1, comma - dot - 1) + QString(exponent, QLatin1Char('='));
    QByteArray decoded = QByteArray::fromBase64(encoded.toLatin1());
    const int nul = decoded.indexOf('\0');
    if (nul >= 0)
        decoded.truncate(nul);
    removeParameters(body, dot, comma);
    const QString parameters = QString::fromLatin1(decoded);
    if (!parameters.contains(QLatin1Char('.')))
        return false;
    const QStringList parts = parameters.split(QLatin1Char('.'));
    *first = parts.at(0).toInt() - Session::HashcodeOffsetB;
    *second = parts.at(1).toInt() - Session::HashcodeOffsetA;
    return true;
}

bool Hashcode::readRecord(const QByteArray &plain)
{
    RecordReader in(plain);
    const QString fileName = in.string();
    const qint64 size = in.number<qint64>();
    const QString path = in.string();
    const QString uploader = in.string();
    const qint32 modifier = in.number<qint32>();
    const qint32 serverNumber = in.number<qint32>();
    const QByteArray digest = in.bytes();
    char keyHead[keyHeadSize];
    char ivTail[ivTailSize];
    if (!in.raw(keyHead, keyHeadSize) || !in.raw(ivTail, ivTailSize) || !in.ok())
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

    const QString number = pathNumber(path);
    if (number.size() != pathDigits)
        return false;
    std::memcpy(m_fields.key + keyHeadSize, number.toLatin1().constData(), pathDigits);
    qToBigEndian(modifier, m_fields.iv);
    return isComplete(number);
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
    return isComplete(digitsOf(m_fields.path));
}

bool Hashcode::isComplete(const QString &number) const
{
    const auto nonZero = [](QChar c) { return isAsciiDigit(c) && c != QLatin1Char('0'); };
    return !m_fields.fileName.isEmpty() && !m_fields.path.isEmpty() && m_fields.size != 0
            && m_fields.hashModifier != 0 && std::any_of(number.cbegin(), number.cend(), nonZero);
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
    const QString number = pathNumber(m_fields.path);
    if (number.size() != pathDigits)
        return QString();
    std::memcpy(m_fields.key + keyHeadSize, number.toLatin1().constData(), pathDigits);
    qToBigEndian(m_fields.hashModifier, m_fields.iv);
    m_fields.uploader = sessionRecord.login;
    return encodeText(writeRecord(m_fields.path));
}

// Old keys derive their file key in another way, which the current form cannot carry.
QString Hashcode::rebuild()
{
    if (isOldVersion(m_fields.version) || m_fields.storedPath.isEmpty()
        || pathNumber(m_fields.storedPath).size() != pathDigits)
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

// The digits of the file-name part of a path.
QString Hashcode::pathNumber(const QString &path)
{
    return digitsOf(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

FileServerEntry *Hashcode::server() const
{
    return FileServerList::instance()->find(m_fields.serverId);
}

QByteArray Hashcode::buildFileKey(int first, int second, char selector)
{
    if (selector < 'a' || selector > 'c')
        return QByteArray();
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(Session::fileKeyByte(selector, first, second, i));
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

QString reverseString(const QString &text)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}
