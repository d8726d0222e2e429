#pragma once

#include <QByteArray>

// AES-256-CBC straight from mbed TLS, without padding, over the whole 16-byte blocks of data
// (a partial last block is dropped): ciphertext for the tests that does not come through
// AesCbc. A key shorter than 32 bytes and an IV shorter than 16 are filled up with zero bytes.
QByteArray aesReference(const QByteArray &data,
                        const QByteArray &key,
                        bool encrypt,
                        const QByteArray &iv = QByteArray());
