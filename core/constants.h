#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QtGlobal>

// Values that the client and the service must agree on, kept in one place so that the
// client and the bundled local service cannot drift apart. Changing one breaks the wire.
namespace Wire {

// Message wrapping: the split point travels as K / SplitScale, the two key parameters with
// these offsets added.
constexpr double SplitScale = 3.7;
constexpr qint32 OffsetA = 0x2d5b;
constexpr qint32 OffsetB = 0x4e17;
constexpr int MessageKeyLength = 32;
constexpr char FirstSelector = 'a';
constexpr char LastSelector = 'j';

// One byte of the message key: ten fixed formulas, one per selector letter. Unsigned
// arithmetic, so that any parameters (also those of a damaged message) stay well defined.
inline quint8 messageKeyByte(char selector, quint32 a, quint32 b, quint32 i)
{
    switch (selector) {
    case 'a':
        return quint8(a * (i + 3) + b * 7 + i * i);
    case 'b':
        return quint8((a ^ (b << 1)) + i * 13 + 0x5a);
    case 'c':
        return quint8(a * b + i * 29 + (i >> 2) * a);
    case 'd':
        return quint8((b * (i + 1)) ^ (a + 0xa7 + i * 5));
    case 'e':
        return quint8(a + b + i * (a | 1) + 0x3c);
    case 'f':
        return quint8(((a << (i % 5)) ^ (b >> (i % 3))) + i * 71);
    case 'g':
        return quint8(a * a + b * (31 - i) + 0x11 * i);
    case 'h':
        return quint8((a + i) * (b + 2 * i + 1) ^ 0xc3);
    case 'i':
        return quint8(b * 0x9d + a * i + (i ^ 0x1f) * 3);
    case 'j':
        return quint8((a ^ b ^ (i * 0x35)) + a * 11 + b * (i & 7));
    default:
        return 0;
    }
}

// Login host.
constexpr quint16 DefaultLoginPort = 47624;
constexpr quint16 LoginPorts[] = {47624, 44949, 41119, 27030, 15003, 8553, 8080, 8000, 5075};
constexpr quint16 TunnelPort = 80;
constexpr char TunnelTarget[] = "127.0.0.1:47624";
constexpr int TunnelWaitMs = 30000;
constexpr char DefaultLoginHost[] = "127.0.0.1";
constexpr int ReconnectDelayMs = 100;
constexpr quint8 RequestMarker = 9;
constexpr float ClientVersion = 2.0f;
constexpr char KeepAlivePayload[] = "KeepAlive";
// A length of all ones is an empty frame; anything else above this cap drops the connection.
constexpr quint32 NullFrameLength = 0xffffffffu;
constexpr quint32 MaxFrameLength = 4u << 20;

} // namespace Wire

// The command byte of a login host request.
namespace HostCommand {
enum Command : quint8 {
    Login = 1,
    LogoutOtherSessions = 2,
    RegisterUpload = 4,
    RequestDownloadSlot = 5,
    DownloadNotice = 6,
    DownloadFinished = 8,
    UploadFinished = 9,
    AdShown = 11
};
} // namespace HostCommand

// The type byte of a message the login host sends on its own (a reply with a null id).
namespace SystemMessage {
enum Type : quint8 { ForceLogout = 192, TransferLeft = 193, CollectedPoints = 194 };
} // namespace SystemMessage

// Login, hashcodes, file-server list and web session.
namespace Session {

// Added to the two numbers of a hashcode's parameter text, and to the server id in its record.
constexpr int HashcodeOffsetA = 1733;
constexpr int HashcodeOffsetB = 2609;
constexpr int HashcodeServerOffset = 4871;
// The old hashcode record stores the hash modifier multiplied by this factor.
constexpr int OldModifierFactor = 13;

// Byte i of a hashcode's file-data key from its two numbers and the selector 'a' to 'c'.
inline quint8 fileKeyByte(char selector, quint32 a, quint32 b, quint32 i)
{
    switch (selector) {
    case 'a':
        return quint8(a * (i + 7) + b * 13 + i * i * 3);
    case 'b':
        return quint8((a ^ (i * 29)) + (b << (i % 5)) + 0x5a);
    case 'c':
        return quint8(a * b + i * 101 + (((a + i) * (b + 3 * i)) >> 2));
    default:
        return 0;
    }
}

// Key byte base of the web-session password scramble.
constexpr quint8 ScrambleBase = 0x6b;

// The shared account that runs while nobody has logged in; its password is its name.
constexpr char AnonymousAccount[] = "anonymous";

// File servers answer the free-space query on this port (setting "Connection/FSPort").
constexpr int DefaultFileServerPort = 47624;

// The service web host (setting "Connection/WebHost", host and port), and how long its
// web-session login may take.
constexpr char DefaultWebHost[] = "127.0.0.1:47680";
// Where the forced-logout message sends the user (setting "Connection/SupportMail").
constexpr char DefaultSupportMail[] = "support@kavro.invalid";
constexpr int WebSessionTimeoutMs = 15000;

} // namespace Session

// File servers: their request protocol and file data.
namespace Transfer {

// The first byte of every file-server request.
constexpr qint8 ProtocolByte = 2;
// Ports tried after a server's own list and the "Connection/FSPort" setting.
constexpr quint16 FallbackPorts[] = {47624, 44949, 41119, 27030, 15003, 9922, 8553,
                                     8080,  8000,  5075,  587,   465,   80};
// File data move in runs of this size, each encrypted on its own; the last one is padded
// with N bytes of value N up to a multiple of 32.
constexpr int ChunkSize = 16384;
constexpr int PaddingUnit = 32;
constexpr int MaxChunkSize = ChunkSize + PaddingUnit;
// An upload keeps no more than this queued on its socket.
constexpr qint64 MaxQueuedUpload = 0x3C0000;
// The password of a deletion that the program sends for an unfinished upload.
constexpr char UnfinishedUploadPassword[] = "+~+";
// A server that accepts a request and never answers frees the transfer slot after this long.
constexpr int ReplyTimeoutMs = 30000;
// A port that does not take the connection within this long counts as failed; the next is tried.
constexpr int ConnectTimeoutMs = 15000;
// A graceful stop of a transfer that receives no more data events ends after this long.
constexpr int StopGraceMs = 1000;

// Byte i of the data key of a hashcode older than version 'd', from its path number and
// hash modifier.
inline quint8 legacyKeyByte(quint32 pathNumber, quint32 hashModifier, quint32 i)
{
    const quint32 mixed = pathNumber * (2 * i + 1) + hashModifier * (i + 11);
    return quint8((mixed >> (i % 13)) ^ (mixed >> 16) ^ (0x3b * i));
}

// The digests that tie a transfer to the account: the MD5 of the Latin-1 text of the login,
// the uploader, the size, the path and the server id. A download's request and report carry
// all five; an upload's report leaves out the uploader and the size.
inline QByteArray transferDigest(const QString &text)
{
    return QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5);
}

inline QByteArray downloadDigest(const QString &login,
                                 const QString &uploader,
                                 qint64 size,
                                 const QString &path,
                                 qint32 serverId)
{
    return transferDigest(login + uploader + QString::number(size) + path
                          + QString::number(serverId));
}

inline QByteArray uploadDigest(const QString &login, const QString &path, qint32 serverId)
{
    return transferDigest(login + path + QString::number(serverId));
}

} // namespace Transfer

// The request type of a file-server request, and the type of the reply that answers it.
namespace FileServerRequestType {
enum Type : qint8 { Download = 1, Upload = 2, Delete = 3, FileInfo = 4 };
} // namespace FileServerRequestType

// The status of a file-server reply.
namespace FileServerStatus {
enum Code : quint8 { Ok = 1, NotFound = 2, Incomplete = 3, TransferFailed = 4, Failure = 255 };
} // namespace FileServerStatus
