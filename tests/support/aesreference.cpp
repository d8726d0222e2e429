/*
 * Hands the whole blocks of the data to mbed TLS in a single CBC call, after bringing key and IV
 * to the fixed sizes the library reads.
 */
#include "aesreference.h"

#include <mbedtls/aes.h>

QByteArray aesReference(const QByteArray &data,
                        const QByteArray &key,
                        bool encrypt,
                        const QByteArray &iv)
{
    // Integer division drops the partial block: 40 bytes of data give 32 of output, and fewer than
    // 16 give none.
    QByteArray out(data.size() / 16 * 16, '\0');
    if (out.isEmpty())
        return out;
    // The key schedule reads 32 bytes whatever the key's size: a test may pass a refused key.
    const QByteArray fullKey = key.leftJustified(32, '\0', true);
    const auto *keyBytes = reinterpret_cast<const uchar *>(fullKey.constData());
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    if (encrypt)
        mbedtls_aes_setkey_enc(&context, keyBytes, 256);
    else
        mbedtls_aes_setkey_dec(&context, keyBytes, 256);
    // A copy of its own, because mbed TLS writes the next chaining value back into the IV buffer.
    QByteArray chain = iv.leftJustified(16, '\0', true);
    mbedtls_aes_crypt_cbc(&context,
                          encrypt ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT,
                          size_t(out.size()),
                          reinterpret_cast<uchar *>(chain.data()),
                          reinterpret_cast<const uchar *>(data.constData()),
                          reinterpret_cast<uchar *>(out.data()));
    mbedtls_aes_free(&context);
    return out;
}
