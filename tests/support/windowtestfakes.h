#pragma once

#include <memory>

class Kavro;
class RecordingDesktopServices;
class RecordingMessages;
class RecordingTrayServices;

// What a test of the whole window installs before each case: the recording desktop services,
// message boxes and tray, a cleared store and no task file; and takes away after it, with the
// window and the language it was drawn in.
class WindowTestFakes
{
public:
    WindowTestFakes();
    ~WindowTestFakes();

    void install();
    void remove(std::unique_ptr<Kavro> &window);
    // Lets the real message boxes show, for a case that measures them.
    void showRealMessages();

    static void useLanguage(bool polish);

private:
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingTrayServices> m_tray;
};
