#pragma once

#include <QByteArray>

// The program's own wrapping of every login host frame, every file-server request and the
// address fields of the server list. The key travels inside the message, so this hides the
// bytes from casual reading only; it is no secret between the two ends.

void reverseBytes(QByteArray &data);
// The 32-byte key of one wrapped message; empty for a selector outside 'a' to 'j'.
QByteArray buildMessageKey(int a, int b, char selector);
QByteArray wrapMessage(QByteArray plain);
// The plain message, or an empty array when the input is not a well-formed wrapped message.
QByteArray unwrapMessage(QByteArray wrapped);
