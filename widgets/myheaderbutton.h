#pragma once

#include <QPainterPath>
#include <QPushButton>
#include <QRect>

// A push button drawn as a tab with rounded top corners and flared feet, in the window colour
// or the glass colour.
class MyHeaderButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(double myOpacity READ myOpacity WRITE setMyOpacity)

public:
    explicit MyHeaderButton(QWidget *parent = nullptr);

    void setPanelMode(bool enable) { m_panelMode = enable; }
    void setPanelRect(QRect rect) { m_panelRect = rect; }
    double myOpacity() const { return m_opacity; }
    void setMyOpacity(double opacity) { m_opacity = opacity; }

    // The radius is clamped to 5..9.
    static QPainterPath tabPath(const QRect &rect, int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGradient gradient(const QColor &base, QColor *textColor) const;
    void paintOutline(QPainter *painter, const QColor &base, const QRect &rect, int radius) const;
    void paintLabel(QPainter *painter, const QColor &textColor) const;

    QRect m_panelRect;
    bool m_panelMode = false;
    double m_opacity = 1.0;
};
