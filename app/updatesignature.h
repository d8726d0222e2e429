#pragma once

#include <QByteArray>

class QIODevice;

// Tells an update file that comes from the holder of the trusted key's private half: a detached
// ECDSA P-256 signature (DER) over the file's SHA-256 digest.
class UpdateSignature
{
public:
    // Whether this build was given a key to check update files against.
    static bool hasTrustedKey();
    // True when signature signs everything file holds, from where it stands, under the trusted
    // key.
    static bool verify(QIODevice &file, const QByteArray &signature);
};
