#include "core/websession.h"

QString fetchWebSessionGuid()
{
    return QString();
}
