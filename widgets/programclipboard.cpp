/*
 * Stores the text before copying it with signals blocked, so isOwnText can match it; while none is
 * stored, even empty text doesn't match.
 */
#include "widgets/programclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalBlocker>

QString ProgramClipboard::s_lastText;

void ProgramClipboard::setText(const QString &text)
{
    s_lastText = text;
    QClipboard *clipboard = QApplication::clipboard();
    const QSignalBlocker blocker(clipboard);
    clipboard->setText(text);
}

bool ProgramClipboard::isOwnText(const QString &text)
{
    return !s_lastText.isNull() && text == s_lastText;
}
