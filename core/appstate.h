#pragma once

// Set when the main window closes or the user is logged out: transfers, rows and feeds skip
// their normal work, and the list widgets delete the rows themselves.
extern bool closingApplication;
