#pragma once

#include <QString>

// The program's own copies to the clipboard. The clipboard watcher must not take them for
// texts of other programs: the signals are blocked around the copy, and since a clipboard
// manager on X11 takes the selection over afterwards, with a change that arrives once the
// signals are unblocked, the text last set here is remembered as well.
class ProgramClipboard
{
public:
    static void setText(const QString &text);
    // Whether text is what the program itself put on the clipboard last.
    static bool isOwnText(const QString &text);

private:
    static QString s_lastText;
};
