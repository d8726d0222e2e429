/*
 * Defines the three shutdown flags once, all false at program start.
 */
#include "core/appflags.h"

bool closingApplication = false;
bool exitRequested = false;
bool shutdownInProgress = false;
