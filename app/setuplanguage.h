#pragma once

class QCoreApplication;

// The language set-up both modes run before any window exists: translators for "Main/Language",
// the application-wide proxy, the random seed, and the application's name and version.
void setupLanguage(QCoreApplication *app);
