/*
 * Defines the single SessionInfo object that the header declares extern.
 */
#include "core/sessioninfo.h"

SessionInfo sessionRecord;
