/*
 * Paints a picture with a status line over it, centred on the primary screen; setMessage stores
 * the text and schedules the repaint that shows it.
 */
#include "dialogs/splashscreen.h"

#include <QFont>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr int Width = 296;
constexpr int Height = 170;
constexpr int TextLift = 23;
constexpr int TextPixelSize = 11;

} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    resize(Width, Height);
    m_message = tr("Loading");
    QRect frame = rect();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
}

void SplashScreen::setMessage(const QString &text)
{
    m_message = text;
    update();
}

void SplashScreen::downloadingUpdate(qlonglong received, qlonglong total)
{
    if (total <= 0)
        total = 1;
    // Multiplying before dividing keeps the integer percentage: 512 of 2048 gives 51200 / 2048 =
    // 25, where dividing first would give 0.
    setMessage(tr("Downloading update - %1%").arg(received * 100 / total));
}

void SplashScreen::downloadingUpdate32(int received, int total)
{
    // Widened before the multiplication by 100, which would overflow a 32-bit int above about 21
    // million bytes.
    downloadingUpdate(qlonglong(received), qlonglong(total));
}

void SplashScreen::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    QPainter painter(this);
    painter.drawPixmap(area, QPixmap(QStringLiteral(":/Kavro/splash")));
    QFont font(QStringLiteral("Century Gothic"));
    font.setPixelSize(TextPixelSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // In a full repaint the text rectangle ends at 170 - 23 = 147.
    painter.drawText(
            area.adjusted(0, 0, 0, -TextLift), Qt::AlignCenter | Qt::AlignBottom, m_message);
}
