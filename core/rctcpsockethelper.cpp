/*
 * Gives RcTcpSocket a way to call the protected readData().
 */
#include "core/rctcpsockethelper.h"

RcTcpSocketHelper::RcTcpSocketHelper(QObject *parent)
    : QTcpSocket(parent)
{
}

void RcTcpSocketHelper::rearmRead()
{
    // Zero length consumes no received bytes.
    readData(nullptr, 0);
}
