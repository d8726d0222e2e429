#pragma once

#include <QString>

// The service web host's session id for the logged-in account, or an empty text.
QString fetchWebSessionGuid();
