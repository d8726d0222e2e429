/*
 * The constructor only stores the glow flag; text and parent go to QLabel.
 */
#include "widgets/win7label.h"

Win7Label::Win7Label(const QString &text, QWidget *parent, bool forceGlow)
    : QLabel(text, parent)
    , m_forceGlow(forceGlow)
{
}
