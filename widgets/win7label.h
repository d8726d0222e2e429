#pragma once

#include <QLabel>

// A label meant to glow on glass; without glass it paints as a plain label.
class Win7Label : public QLabel
{
    Q_OBJECT

public:
    Win7Label(const QString &text, QWidget *parent = nullptr, bool forceGlow = false);

    bool isGlowForced() const { return m_forceGlow; }

private:
    bool m_forceGlow;
};
