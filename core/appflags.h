#pragma once

// Set when the main window closes or the user is logged out: transfers, rows and feeds skip
// their normal work from then on.
extern bool closingApplication;

// The start-up ended the program or the account was logged out elsewhere: the main window closes
// without its question and without saving the task file.
extern bool exitRequested;
// The shutdown after transfers is closing the program: the main window closes without its
// question.
extern bool shutdownInProgress;
