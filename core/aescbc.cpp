/*
 * Encrypts and decrypts whole blocks through mbedTLS. The context holds one key schedule, so the
 * last key setter decides the direction that may follow. The key length must be set before the
 * key.
 */
#include "core/aescbc.h"

#include <cstring>

AesCbc::AesCbc()
{
    clearIv();
    mbedtls_aes_init(&m_context);
}

AesCbc::~AesCbc()
{
    mbedtls_aes_free(&m_context);
}

void AesCbc::clearIv()
{
    std::memset(m_iv, 0, sizeof m_iv);
}

void AesCbc::setKeyBits(int bits)
{
    m_keyBits = bits;
}

void AesCbc::setEncryptKey(const uchar *key, const uchar *iv)
{
    mbedtls_aes_setkey_enc(&m_context, key, unsigned(m_keyBits));
    // Without iv the stored one stays in use.
    if (iv)
        std::memcpy(m_iv, iv, sizeof m_iv);
}

void AesCbc::setDecryptKey(const uchar *key, const uchar *iv)
{
    mbedtls_aes_setkey_dec(&m_context, key, unsigned(m_keyBits));
    if (iv)
        std::memcpy(m_iv, iv, sizeof m_iv);
}

void AesCbc::encrypt(const uchar *in, uchar *out, int blocks)
{
    crypt(MBEDTLS_AES_ENCRYPT, in, out, blocks);
}

void AesCbc::decrypt(const uchar *in, uchar *out, int blocks)
{
    crypt(MBEDTLS_AES_DECRYPT, in, out, blocks);
}

QByteArray AesCbc::cryptBlocks(const QByteArray &input, const QByteArray &key, bool encrypt)
{
    // A partial block at the end is dropped, with no padding: 40 bytes give 2 blocks and 32 bytes
    // of output. The key must hold at least 32 bytes.
    const int blocks = input.size() / 16;
    QByteArray output(blocks * 16, '\0');
    AesCbc aes;
    aes.setKeyBits(256);
    const auto *keyBytes = reinterpret_cast<const uchar *>(key.constData());
    const auto *in = reinterpret_cast<const uchar *>(input.constData());
    auto *out = reinterpret_cast<uchar *>(output.data());
    if (encrypt) {
        aes.setEncryptKey(keyBytes);
        aes.encrypt(in, out, blocks);
    } else {
        aes.setDecryptKey(keyBytes);
        aes.decrypt(in, out, blocks);
    }
    return output;
}

void AesCbc::crypt(int mode, const uchar *in, uchar *out, int blocks)
{
    // A negative count would turn into a huge length in the size_t cast below.
    if (blocks <= 0)
        return;
    // The library advances the IV it is given; the stored one must stay for the next call.
    uchar iv[16];
    std::memcpy(iv, m_iv, sizeof iv);
    mbedtls_aes_crypt_cbc(&m_context, mode, size_t(blocks) * 16, iv, in, out);
}
