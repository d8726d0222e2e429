#pragma once

class QSettings;

namespace UnusedAddress {

// A loopback address where nothing listens, for server entries in fixtures and seeds: the
// program's own default ports on 127.0.0.1 may be those of a running Kavro or its service.
inline constexpr char Server[] = "127.254.0.1:47624";

// Points the login and web hosts of settings that name none at that address, so that a window
// or a check that was not meant to reach a service fails at once on loopback rather than
// reaching the defaults.
void pointAtNoService(QSettings *settings);

} // namespace UnusedAddress
