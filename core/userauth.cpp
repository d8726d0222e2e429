/*
 * Logs a user in to the host and derives the machine key that goes into the login packet and into
 * the coding of stored credentials. Constructors fetch the key first, because decoding needs it.
 * Login() sends the request; the reply, a socket error or the timeout then leads to finish(),
 * which records the status and emits loginStatus. A successful reply replaces the global
 * sessionRecord, while storedUserData keeps the text from which a silent relogin takes its
 * credentials.
 */
#include "core/userauth.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTextDocument>

#include "core/adsrecord.h"
#include "core/constants.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/storedcredentials.h"
#include "core/timesource.h"
#include "crash/crashhandler.h"
#include "platform/machineparts.h"
#include "platform/messages.h"

QString storedUserData;
float latestClientVersion = 0;

namespace {

// A host that takes the connection and never answers must not hold the login for ever.
constexpr int LoginReplyTimeoutMs = 30000;

// CPUID leaf 0 returns the vendor name's first four letters in EBX, lowest byte first: 0x41 0x75
// 0x74 0x68 reads "Auth".
constexpr quint32 VendorAmd = 0x68747541; // "Auth"
constexpr quint32 VendorIntel = 0x756e6547; // "Genu"

// Lower case, padded with zeros to width but never cut: hex(0x1f, 4) gives "001f".
QString hex(quint32 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

// Three leaves of four registers give 48 bytes, each register read from its lowest byte up.
QString brandString(const MachineParts &parts)
{
    QByteArray bytes;
    for (quint32 leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
        quint32 r[4];
        parts.cpuidQuery(leaf, r[0], r[1], r[2], r[3]);
        for (quint32 value : r) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(char(value >> shift));
        }
    }
    // The name ends at its first NUL; padding after it must not reach the identifier.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

// Sixteen hex digits: EAX holds family, model and stepping, EDX the feature flags. EBX stays out,
// as it contains the APIC id of whichever core runs the query and would vary between calls.
QString signature(const MachineParts &parts)
{
    quint32 eax, ebx, ecx, edx;
    parts.cpuidQuery(1, eax, ebx, ecx, edx);
    return hex(eax, 8) + hex(edx, 8);
}

QString amdPart(const MachineParts &parts, quint32 maxBasic)
{
    QString text = maxBasic != 0 ? signature(parts) : QString();
    quint32 maxExtended, ebx, ecx, edx;
    parts.cpuidQuery(0x80000000, maxExtended, ebx, ecx, edx);
    // Leaf 0x80000000 reports the highest extended leaf, so "greater than" means that leaf
    // 0x80000001 can be queried.
    if (maxExtended > 0x80000000) {
        quint32 eax;
        parts.cpuidQuery(0x80000001, eax, ebx, ecx, edx);
        text += hex(edx, 8);
    }
    if (maxExtended > 0x80000001)
        text += brandString(parts);
    return text;
}

QString intelPart(const MachineParts &parts, quint32 maxBasic)
{
    QString text;
    if (maxBasic != 0) {
        text = signature(parts);
        quint32 maxExtended, ebx, ecx, edx;
        parts.cpuidQuery(0x80000000, maxExtended, ebx, ecx, edx);
        // Greater than 0x80000003 means that 0x80000004, the last leaf brandString() reads, is
        // there.
        if (maxExtended > 0x80000003)
            text += brandString(parts);
    }
    // Adds the leaf 1 signature and the two serial words of leaf 3 in upper case, unlike the
    // signature above: 0x000306a9 becomes "000306A9". The case matters, since the text is hashed.
    if (maxBasic > 2) {
        quint32 eax, ebx, ecx, edx, unusedEax, unusedEbx, serialEcx, serialEdx;
        parts.cpuidQuery(1, eax, ebx, ecx, edx);
        parts.cpuidQuery(3, unusedEax, unusedEbx, serialEcx, serialEdx);
        for (quint32 value : {eax, serialEdx, serialEcx})
            text += (hex(value >> 16, 4) + hex(value & 0xffff, 4)).toUpper();
    }
    return text;
}

// Empty when CPUID cannot be queried. Other vendors share one fixed text, so only the adapters and
// the board and volume serial tell such machines apart.
QString processorPart(const MachineParts &parts)
{
    quint32 maxBasic, vendor, ecx, edx;
    if (!parts.cpuidQuery(0, maxBasic, vendor, ecx, edx))
        return QString();
    if (vendor == VendorAmd)
        return amdPart(parts, maxBasic);
    if (vendor == VendorIntel)
        return intelPart(parts, maxBasic);
    return QStringLiteral("Unknown vendor");
}

bool countsForIdentifier(const NetworkAdapter &adapter)
{
    if (!adapter.up || adapter.loopBack || !adapter.valid || adapter.addressCount == 0
        || adapter.hardwareAddress.isEmpty() || adapter.virtualDevice)
        return false;
    // Either name may contain the word, in any case, for the adapter to be left out.
    for (const char *word : {"Kaspersky", "Bluetooth", "VMware"}) {
        const QLatin1String excluded(word);
        if (adapter.name.contains(excluded, Qt::CaseInsensitive)
            || adapter.humanReadableName.contains(excluded, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

UserAuth::UserAuth(const QString &login, const QString &password)
    : m_login(login)
    , m_password(password)
{
    initMachineKey();
}

UserAuth::UserAuth(const QString &stored)
{
    initMachineKey();
    // Kept for the default constructor, so that a silent relogin decodes the same text.
    storedUserData = stored;
    decodeStoredCredentials(stored);
}

UserAuth::UserAuth()
{
    initMachineKey();
    decodeStoredCredentials(storedUserData);
}

// Has to run before decodeStoredCredentials(), which reads m_machineKey. The key is computed only
// while sessionRecord has none, so adapters that come or go later do not change it.
void UserAuth::initMachineKey()
{
    // Listeners may take the status through queued connections and signal spies.
    static const int statusType
            = qRegisterMetaType<KavroHostClient::LoginStatus>("KavroHostClient::LoginStatus");
    Q_UNUSED(statusType)
    if (sessionRecord.machineKey.isEmpty())
        sessionRecord.machineKey = computeMachineKey();
    m_machineKey = sessionRecord.machineKey;
}

void UserAuth::setCredentials(const QString &login, const QString &password)
{
    m_login = login;
    m_password = password;
}

// The 16 bytes depend on every character of the identifier: a change in its parts, their order or
// their case gives another key than the one existing credentials were encoded with.
QByteArray UserAuth::computeMachineKey()
{
    return QCryptographicHash::hash(machineIdentifier().toUtf8(), QCryptographicHash::Md5);
}

QString UserAuth::machineIdentifier()
{
    return machineIdentifier(*MachineParts::current());
}

QString UserAuth::machineIdentifier(const MachineParts &parts)
{
    QString identifier = processorPart(parts);
    for (const NetworkAdapter &adapter : parts.networkAdapters()) {
        // Colons go, so "00:1A:2B:3C:4D:5E" adds "001A2B3C4D5E", in the order the adapters are
        // listed.
        if (countsForIdentifier(adapter))
            identifier += QString(adapter.hardwareAddress).remove(QLatin1Char(':'));
    }
    QString boardAndVolume;
    if (parts.readBoardAndVolumeSerial(boardAndVolume))
        identifier += boardAndVolume;
    // Removes spaces from the whole text, including those inside the processor's brand name.
    return identifier.remove(QLatin1Char(' '));
}

QString UserAuth::encodeStoredCredentials() const
{
    return StoredCredentials::encode(m_login, m_password, m_machineKey);
}

void UserAuth::decodeStoredCredentials(const QString &text)
{
    StoredCredentials::decode(text, m_machineKey, &m_login, &m_password);
}

// With an empty field loginStatus is emitted before this returns, so listeners must be connected
// before the call.
void UserAuth::Login()
{
    if (m_login.isEmpty() || m_password.isEmpty()) {
        finish(KavroHostClient::EmptyFields);
        return;
    }
    KavroHostClient *client = KavroHostClient::instance();
    client->setReloginHook(&UserAuth::reloginSilently);
    // Only the latest attempt hears that the host cannot be reached.
    disconnect(client, &KavroHostClient::error, nullptr, nullptr);
    connect(client, &KavroHostClient::error, this, &UserAuth::handleLoginError);

    KavroHostPacket packet(HostCommand::Login);
    packet << m_login << m_password << m_machineKey;
    const QPointer<UserAuth> guard(this);
    client->Request(this, packet, [guard](KavroHostPacket &reply) {
        if (guard)
            guard->handleLoginResponse(reply);
    });
    m_awaitingReply = true;
    // Numbers the attempts so that an old timer cannot fail a newer one: if a second attempt
    // starts 20 seconds after the first, the first timer fires 10 seconds into it, finds 1 instead
    // of 2 and does nothing.
    const quint32 attempt = ++m_attempt;
    TimeSource::current()->singleShot(LoginReplyTimeoutMs, this, [this, attempt] {
        if (!m_awaitingReply || attempt != m_attempt)
            return;
        // A reply after this would follow a failure the user has already been shown.
        KavroHostClient::instance()->dropRequests(this);
        failConnection(tr("The login server does not answer."));
    });
}

void UserAuth::handleLoginResponse(KavroHostPacket &resp)
{
    m_awaitingReply = false;
    quint8 unused = 0;
    float latest = 0;
    quint8 status = 0;
    SessionInfo record;
    QString message;
    QByteArray servers;
    qint32 downloadLimit = 0;
    qint32 uploadLimit = 0;
    // The order of the reads is the layout of the reply.
    resp >> unused >> latest >> status >> record >> message >> servers >> downloadLimit
            >> uploadLimit;
    latestClientVersion = latest;
    // A truncated reply counts as a failure whatever status it carried, and the range check keeps
    // the cast to LoginStatus below within the enum.
    if (resp.readPastEnd() || status > KavroHostClient::TooManySessions)
        status = KavroHostClient::UnknownError;

    // The service's text is shown as it stands: markup in it is not rendered.
    if (message.size() > 2 && !m_silent)
        Messages::current()->show(
                Messages::Information, tr("Information"), Qt::convertFromPlainText(message));

    // Kept for logoutOtherSessions(), because a refused login leaves sessionRecord untouched.
    if (status == KavroHostClient::TooManySessions)
        m_refusedUserId = record.userId;
    if (status == KavroHostClient::LoggedIn) {
        // The ads record follows the other fields and is read for non-premium accounts only; if it
        // is cut short, the previous one stays and the login still succeeds.
        if (!(record.accountFlags & AccountFlag::Premium)) {
            AdsRecord ads;
            resp >> ads;
            if (!resp.readPastEnd())
                adsRecord = ads;
        }
        // Only a successful login replaces the live session.
        record.login = m_login;
        // The key is this machine's own and is carried over, as the next line overwrites the whole
        // session.
        record.machineKey = sessionRecord.machineKey;
        sessionRecord = record;
        CrashHandler::instance()->addReportItem(QStringLiteral("Login"), sessionRecord.login, 0);
        // An empty list keeps the servers already loaded; the limits are set either way.
        if (!servers.isEmpty())
            FileServerList::instance()->load(servers);
        FileServerList::instance()->setAccountDownloadLimit(downloadLimit);
        FileServerList::instance()->setAccountUploadLimit(uploadLimit);
    }
    // Comes last, so that listeners already find the new session and limits in place.
    finish(KavroHostClient::LoginStatus(status));
}

void UserAuth::handleLoginError()
{
    const KavroHostClient *client = KavroHostClient::instance();
    failConnection(connectionErrorText(client->socketError(), client->socketErrorString()));
}

QString UserAuth::connectionErrorText(QAbstractSocket::SocketError error,
                                      const QString &errorString)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return tr("Could not connect to server. Try again in few minutes.");
    case QAbstractSocket::HostNotFoundError:
        return tr("Kavro server has not been found. Make sure that your internet connection "
                  "is working properly.");
    default:
        return tr("Server error occurred: %1.").arg(errorString);
    }
}

void UserAuth::failConnection(const QString &text)
{
    // Stops the pending timer from reporting a second failure for the same attempt.
    m_awaitingReply = false;
    if (!m_silent)
        Messages::current()->show(Messages::Information, tr("Kavro server"), text);
    finish(KavroHostClient::ConnectionError);
}

void UserAuth::finish(KavroHostClient::LoginStatus status)
{
    // Stored before the signal, so that a slot reading the status sees the new one.
    m_status = status;
    emit loginStatus(status);
}

// Meant for after a TooManySessions reply, which is where m_refusedUserId gets its value.
void UserAuth::logoutOtherSessions(void *parent)
{
    // The header is written here rather than by the command constructor, which would take the
    // live session's user id.
    KavroHostPacket packet;
    packet << Wire::RequestMarker << packet.id() << quint8(HostCommand::LogoutOtherSessions)
           << Wire::ClientVersion << m_refusedUserId << m_machineKey;
    KavroHostClient::instance()->Request(parent, packet);
}

void UserAuth::reloginSilently()
{
    // On a flapping connection the last one is still unanswered: it would only be answered
    // alongside this one, each reply replacing the session again.
    static QPointer<UserAuth> outstanding;
    if (outstanding) {
        // Its requests are dropped first, since deleteLater() leaves the object alive until the
        // event loop runs.
        KavroHostClient::instance()->dropRequests(outstanding);
        outstanding->deleteLater();
    }
    auto *auth = new UserAuth();
    // The pointer clears itself when the object is deleted, so a finished relogin is not taken for
    // an outstanding one.
    outstanding = auth;
    auth->setSilent(true);
    // Connected before Login(), which may emit at once when the stored text yields no login or
    // password.
    connect(auth, &UserAuth::loginStatus, auth, &QObject::deleteLater);
    auth->Login();
}
