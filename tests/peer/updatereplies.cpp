/*
 * Answers the two update downloads and signs the program on demand. install() puts the file, the
 * key and the current fault into one State that both routes and the control command share, so a
 * command changes the answers to later requests without new routes. program() bends the delivery
 * or the status; signature() runs sign() over the file, where a fault changes the signed bytes.
 */
#include "updatereplies.h"

#include <memory>

#include <QFile>
#include <QRandomGenerator>

#include <mbedtls/ecdsa.h>
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>

#include "controlchannel.h"
#include "eventlog.h"
#include "peeroptions.h"
#include "webhost.h"

namespace {

struct State
{
    QString file;
    QString key;
    QString fault;
};

// Random source for mbedtls_pk_sign(), which takes 0 as success; bounded(256) yields 0 to 255.
int randomBytes(void *, unsigned char *out, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
    return 0;
}

// A file that cannot be opened reads as empty, so the program route, with no fault set, then
// answers 200 without a body.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

WebHost::Reply program(const State &state, const QByteArray &host)
{
    WebHost::Reply reply;
    reply.contentType = "application/octet-stream";
    // The sound answer is set up first and a fault then alters it; "none", "bad-signature" and
    // unknown names match no branch and leave it whole.
    reply.body = readAll(state.file);
    if (state.fault == QLatin1String("404")) {
        reply.code = 404;
        reply.contentType = "text/html";
        reply.body = "<html><body>Not found</body></html>";
    } else if (state.fault == QLatin1String("redirect")) {
        // The real file as the body: taken for the program, it would pass the signature check.
        reply.code = 302;
        // The client's own Host header goes into the target, so the redirect points to the host
        // and port it asked.
        reply.headers.append({"Location", "http://" + host + "/mirror/Kavro.exe"});
    } else if (state.fault == QLatin1String("cut")) {
        reply.delivery = WebHost::CutShort;
    } else if (state.fault == QLatin1String("stalled")) {
        reply.delivery = WebHost::Stalled;
    } else if (state.fault == QLatin1String("slow")) {
        reply.delivery = WebHost::Slow;
    }
    return reply;
}

// A well-formed signature over other bytes for the bad-signature fault.
WebHost::Reply signature(const State &state)
{
    QByteArray signed_ = readAll(state.file);
    if (state.fault == QLatin1String("bad-signature"))
        signed_ += '!';
    WebHost::Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = UpdateReplies::sign(signed_, state.key);
    return reply;
}

} // namespace

void UpdateReplies::install(WebHost &host, ControlChannel *control, const PeerOptions &options)
{
    // The closures hold the state by shared pointer, which keeps it alive after install() returns.
    const auto state = std::make_shared<State>(
            State{options.updateFile, options.updateKey, options.updateFault});
    host.addRoute("GET", "/updates/Kavro.exe", [state](const WebHost::Request &request) {
        return program(*state, request.headers.value("host"));
    });
    host.addRoute("GET", "/updates/Kavro.exe.sig", [state](const WebHost::Request &) {
        return signature(*state);
    });
    if (control) {
        control->addCommand(QStringLiteral("update-fault"), [state](const QStringList &words) {
            // Without a word this is empty, which matches no fault.
            state->fault = words.value(0);
            EventLog::print(QStringLiteral("update-fault ") + state->fault);
        });
    }
}

QByteArray UpdateReplies::sign(const QByteArray &data, const QString &privateKeyPath)
{
    // mbedtls parses PEM only when the terminating zero is there and counted in the length.
    const QByteArray pem = readAll(privateKeyPath) + '\0';
    mbedtls_pk_context pk;
    mbedtls_pk_init(&pk);
    unsigned char hash[32];
    unsigned char out[MBEDTLS_ECDSA_MAX_LEN];
    size_t length = 0;
    // The steps stop at the first failure: parse the key, hash the data (the last 0 picks SHA-256,
    // not SHA-224), sign the 32-byte hash.
    const bool signedOk
            = mbedtls_pk_parse_key(&pk,
                                   reinterpret_cast<const unsigned char *>(pem.constData()),
                                   size_t(pem.size()),
                                   nullptr,
                                   0)
                    == 0
            && mbedtls_sha256_ret(reinterpret_cast<const unsigned char *>(data.constData()),
                                  size_t(data.size()),
                                  hash,
                                  0)
                    == 0
            && mbedtls_pk_sign(&pk,
                               MBEDTLS_MD_SHA256,
                               hash,
                               sizeof(hash),
                               out,
                               &length,
                               randomBytes,
                               nullptr)
                    == 0;
    // Freed on success and failure alike; the signature lies in out, not in the context.
    mbedtls_pk_free(&pk);
    if (!signedOk)
        EventLog::print(QStringLiteral("error cannot sign with ") + privateKeyPath);
    return signedOk ? QByteArray(reinterpret_cast<const char *>(out), int(length)) : QByteArray();
}
