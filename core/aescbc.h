#pragma once

#include <mbedtls/aes.h>

#include <QByteArray>
#include <QtGlobal>

// AES-256-CBC over whole 16-byte blocks; every call restarts the chain from the stored IV.
// The key schedule points into the object itself, so a keyed cipher cannot be copied.
class AesCbc
{
public:
    AesCbc();
    ~AesCbc();
    AesCbc(const AesCbc &) = delete;
    AesCbc &operator=(const AesCbc &) = delete;

    void clearIv();
    void setKeyBits(int bits);
    void setEncryptKey(const uchar *key, const uchar *iv = nullptr);
    void setDecryptKey(const uchar *key, const uchar *iv = nullptr);
    void encrypt(const uchar *in, uchar *out, int blocks);
    void decrypt(const uchar *in, uchar *out, int blocks);

    // The whole blocks of input run once through a 256-bit key with a zero IV.
    static QByteArray cryptBlocks(const QByteArray &input, const QByteArray &key, bool encrypt);

private:
    void crypt(int mode, const uchar *in, uchar *out, int blocks);

    uchar m_iv[16];
    mbedtls_aes_context m_context;
    int m_keyBits = 256;
};
