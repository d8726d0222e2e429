#pragma once

// Set when the main window closes or the user is logged out: transfers, rows and feeds skip
// their normal work from then on.
extern bool closingApplication;
