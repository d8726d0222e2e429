/*
 * Checks a detached signature over a file against the built-in public key, and answers false at
 * the first step that fails. The key is parsed and its curve checked before the file is read, so a
 * missing or unfit key costs no hashing.
 */
#include "app/updatesignature.h"

#include <QCryptographicHash>
#include <QIODevice>

#include <mbedtls/ecp.h>
#include <mbedtls/pk.h>

#include "app/updatekey.h"

namespace {

// Frees the key on each return path of verify; a copy would free the same key data twice.
struct PkContext
{
    PkContext() { mbedtls_pk_init(&context); }
    ~PkContext() { mbedtls_pk_free(&context); }
    PkContext(const PkContext &) = delete;
    PkContext &operator=(const PkContext &) = delete;

    mbedtls_pk_context context;
};

// Only the curve the update keys are made on: a key of another kind signs nothing of ours.
bool isP256(const mbedtls_pk_context &pk)
{
    // The type is tested first because only an elliptic-curve key has a group to read.
    return mbedtls_pk_get_type(&pk) == MBEDTLS_PK_ECKEY
            && mbedtls_pk_ec(pk)->grp.id == MBEDTLS_ECP_DP_SECP256R1;
}

} // namespace

bool UpdateSignature::hasTrustedKey()
{
    return sizeof(TrustedUpdateKey) > 1;
}

bool UpdateSignature::verify(QIODevice &file, const QByteArray &signature)
{
    if (!hasTrustedKey())
        return false;
    PkContext pk;
    // The PEM parser wants the terminating zero counted.
    if (mbedtls_pk_parse_public_key(&pk.context,
                                    reinterpret_cast<const unsigned char *>(TrustedUpdateKey),
                                    sizeof(TrustedUpdateKey))
                != 0
        || !isP256(pk.context))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads from the current position to the end, so a file already read from must be rewound
    // first.
    if (!hash.addData(&file))
        return false;
    const QByteArray digest = hash.result();
    return mbedtls_pk_verify(&pk.context,
                             MBEDTLS_MD_SHA256,
                             reinterpret_cast<const unsigned char *>(digest.constData()),
                             size_t(digest.size()),
                             reinterpret_cast<const unsigned char *>(signature.constData()),
                             size_t(signature.size()))
            == 0;
}
