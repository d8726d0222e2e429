#pragma once

// What a shutdown after transfers does, as stored in "Shutdown/UploadShutdownAction" and
// "Shutdown/DownloadShutdownAction" and carried by Tasks::signalShutdown.
enum class ShutdownAction {
    ShutDown = 0,
    CloseProgram = 1,
    Restart = 2,
    Hibernate = 3,
    Suspend = 4,
    LogOff = 5
};
