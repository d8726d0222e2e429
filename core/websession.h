#pragma once

#include <QByteArray>
#include <QString>

// The service web host's session id for the logged-in account, or an empty text. Blocks in a
// local event loop until the host answers or the request times out.
QString fetchWebSessionGuid();

// The web-session password scramble: 8-byte blocks, each bit-transposed and XORed with a key
// byte that counts up from base. Encoding adds zero padding and one extra block.
QByteArray transposeScramble(QByteArray data, bool encode, quint8 base);
