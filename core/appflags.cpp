#include "core/appflags.h"

bool closingApplication = false;
