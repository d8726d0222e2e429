#include "widgets/trayicon.h"

#include <QImage>
#include <QWidget>

TrayIcon::TrayIcon(QWidget *window)
    : QSystemTrayIcon(window)
{
    if (!window)
        return;
    setIcon(window->windowIcon());
    setToolTip(window->windowTitle());
}

void TrayIcon::setIcon(const QIcon &icon)
{
    QSystemTrayIcon::setIcon(withTraySizes(icon));
}

// Linux trays ask for 16, 22 or 48 px, and ":/Kavro/icon" scaled from 32 px to those blurs. Any
// other picture is shown as given.
QIcon TrayIcon::withTraySizes(const QIcon &icon)
{
    const QString program = QStringLiteral(":/Kavro/icon");
    // Pixmaps hold premultiplied colours; comparing in that form loses nothing on either side.
    const auto premultiplied = [](const QImage &image) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage picture = premultiplied(QImage(program));
    if (icon.isNull() || premultiplied(icon.pixmap(picture.size()).toImage()) != picture)
        return icon;
    QIcon sized(program);
    for (int size : {16, 22, 48})
        sized.addFile(program + QStringLiteral("_%1").arg(size), QSize(size, size));
    return sized;
}
