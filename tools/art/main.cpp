// Our own pictures for the resource tree, and the lit "_hover" copies made at build time.
//   kavro-art hover IN OUT   a brightened copy of IN
//   kavro-art grey IN OUT    a faded, grey copy of IN (the "off" state of a toggle)
//   kavro-art draw DIR       the pictures no icon theme has, written into DIR
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// The icon theme's palette, so the drawn pictures sit well beside the copied icons.
const QColor skyBlueLight(0x72, 0x9f, 0xcf);
const QColor skyBlue(0x34, 0x65, 0xa4);
const QColor skyBlueDark(0x20, 0x4a, 0x87);
const QColor chameleonLight(0x8a, 0xe2, 0x34);
const QColor chameleon(0x73, 0xd2, 0x16);
const QColor chameleonDark(0x4e, 0x9a, 0x06);
const QColor aluminiumLight(0xee, 0xee, 0xec);
const QColor aluminium(0xd3, 0xd7, 0xcf);

// Works on its own copy, so the caller's image stays as it was. The map function gets colour and
// alpha together and must return both.
QImage mapPixels(QImage image, QRgb (*map)(QRgb))
{
    // The cast below needs 32-bit pixels, whatever the file held. This format also keeps colour
    // unmultiplied by alpha, so map can change one without spoiling the other.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = map(line[x]);
    }
    return image;
}

// Moves each channel 30 % of the way to 255, then adds 12: 0 becomes 0 + 76 + 12 = 88, and 200
// becomes 200 + 16 + 12 = 228. Without qMin, 250 would reach 263, which qRgba cuts to 7, a nearly
// black channel. Alpha is kept, so the outline does not change.
QRgb brighten(QRgb pixel)
{
    auto lift = [](int c) { return qMin(255, c + (255 - c) * 30 / 100 + 12); };
    return qRgba(lift(qRed(pixel)), lift(qGreen(pixel)), lift(qBlue(pixel)), qAlpha(pixel));
}

// Takes the grey a third of the way to white and keeps three fifths of the alpha: grey 100 becomes
// 100 + 51 = 151, and an opaque 255 becomes 153.
QRgb fade(QRgb pixel)
{
    const int grey = qGray(pixel);
    const int light = grey + (255 - grey) / 3;
    return qRgba(light, light, light, qAlpha(pixel) * 3 / 5);
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the painter leaves a gap.
    image.fill(Qt::transparent);
    return image;
}

// Progress textures are tiled, so one column with the vertical shading is enough.
QImage barTexture(const QColor &top, const QColor &bottom)
{
    QImage image = canvas(4, 13);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 13);
    gradient.setColorAt(0, top.lighter(115));
    // On 13 rows these two stops fall at 5.85 and 7.15, so the shade changes within about a row
    // and leaves a crease across the middle.
    gradient.setColorAt(0.45, top);
    gradient.setColorAt(0.55, bottom.lighter(110));
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    return image;
}

QImage okMark()
{
    QImage image = canvas(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient ball(QPointF(6, 5), 10);
    ball.setColorAt(0, chameleonLight);
    ball.setColorAt(1, chameleonDark);
    painter.setPen(QPen(chameleonDark.darker(130), 1));
    painter.setBrush(ball);
    // The pen is centred on the edge, so an outline from 0.5 to 15.5 covers 0 to 16 and is not
    // clipped.
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QPainterPath tick;
    tick.moveTo(4.2, 8.2);
    tick.lineTo(7, 11);
    tick.lineTo(12, 5);
    // drawPath fills even an open path, so the ball's brush has to go before the tick is drawn.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return image;
}

// Lets paint cover the field, then darkens its border with translucent black. Both use one
// painter, so a render hint that paint leaves on also affects the frame.
QImage framedFlag(void (*paint)(QPainter *, const QRect &))
{
    QImage image = canvas(16, 11);
    QPainter painter(&image);
    const QRect field(0, 0, 16, 11);
    paint(&painter, field);
    painter.setPen(QColor(0, 0, 0, 70));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen makes drawRect cover one column and one row more than the rectangle's size; 15
    // × 10 therefore frames columns 0 to 15 and rows 0 to 10.
    painter.drawRect(field.adjusted(0, 0, -1, -1));
    return image;
}

// Paints from back to front: white diagonals, red ones, the white cross, then the red cross. The
// cross has fixed coordinates for a 16 × 11 field while the diagonals follow the field, so a new
// size means changing the cross as well.
void paintUnionFlag(QPainter *painter, const QRect &field)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(field, QColor(0x01, 0x21, 0x69));
    painter->setPen(QPen(Qt::white, 3));
    // QRect's bottomRight is the last pixel, here (15, 10); the added point reaches the outer
    // corner (16, 11). The other diagonal is extended likewise.
    painter->drawLine(field.topLeft(), field.bottomRight() + QPoint(1, 1));
    painter->drawLine(field.bottomLeft() + QPoint(0, 1), field.topRight() + QPoint(1, 0));
    painter->setPen(QPen(QColor(0xc8, 0x10, 0x2e), 1));
    painter->drawLine(field.topLeft(), field.bottomRight() + QPoint(1, 1));
    painter->drawLine(field.bottomLeft() + QPoint(0, 1), field.topRight() + QPoint(1, 0));
    // Switched off before returning, or framedFlag's thin border would be smeared over
    // neighbouring pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(6, 0, 4, 11), Qt::white);
    painter->fillRect(QRect(0, 4, 16, 3), Qt::white);
    painter->fillRect(QRect(7, 0, 2, 11), QColor(0xc8, 0x10, 0x2e));
    painter->fillRect(QRect(0, 5, 16, 1), QColor(0xc8, 0x10, 0x2e));
}

// The odd 11 rows split into 5 white and 6 red. Only the width follows the field.
void paintWhiteRedFlag(QPainter *painter, const QRect &field)
{
    painter->fillRect(QRect(0, 0, field.width(), 5), Qt::white);
    painter->fillRect(QRect(0, 5, field.width(), 6), QColor(0xdc, 0x14, 0x3c));
}

// Traces the outline from the tip around head and shaft. Since y grows downwards, a dir of 1 puts
// the body below the tip and the arrow points up. With size 44 the path is 48.4 long, its head
// 48.4 wide and its shaft 19.36 wide.
void paintArrow(QPainter *painter, const QPointF &tip, qreal size, bool up, const QColor &colour)
{
    const qreal dir = up ? 1 : -1;
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(size * 0.55, dir * size * 0.5));
    arrow.lineTo(tip + QPointF(size * 0.22, dir * size * 0.5));
    arrow.lineTo(tip + QPointF(size * 0.22, dir * size * 1.1));
    arrow.lineTo(tip + QPointF(-size * 0.22, dir * size * 1.1));
    arrow.lineTo(tip + QPointF(-size * 0.22, dir * size * 0.5));
    arrow.lineTo(tip + QPointF(-size * 0.55, dir * size * 0.5));
    arrow.closeSubpath();
    QLinearGradient fill(tip, tip + QPointF(0, dir * size * 1.1));
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(1, colour);
    painter->setPen(QPen(colour.darker(150), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(fill);
    painter->drawPath(arrow);
}

QImage splash()
{
    QImage image(296, 170, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 170);
    sky.setColorAt(0, skyBlueLight);
    sky.setColorAt(0.6, skyBlue);
    sky.setColorAt(1, skyBlueDark);
    // The opaque sky covers the whole image, which is why this one needs no transparent fill
    // first.
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 28));
    // The ellipse runs past the left, right and bottom edges, so just its upper part shows, as a
    // pale curve.
    painter.drawEllipse(QRectF(-60, 95, 420, 160));
    paintArrow(&painter, QPointF(44, 42), 44, true, chameleon);
    paintArrow(&painter, QPointF(84, 128), 44, false, aluminiumLight);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0, 0, 0, 60));
    // The shadow goes first, 2 pixels right of and below the white text, which must lie on top.
    painter.drawText(
            QRect(122, 52, 170, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kavro"));
    painter.setPen(Qt::white);
    painter.drawText(
            QRect(120, 50, 170, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kavro"));
    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(12);
    painter.setFont(line);
    painter.setPen(aluminiumLight);
    painter.drawText(QRect(122, 96, 170, 20),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Send and fetch files"));
    painter.setPen(QColor(255, 255, 255, 120));
    painter.drawText(
            QRect(0, 148, 288, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("2.0"));
    return image;
}

// Names PNG outright, so the extension of path does not choose the format.
bool save(const QImage &image, const QString &path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// The && chain stops at the first failure and leaves the pictures already written in place. The
// directory must exist, as nothing here creates it.
bool drawAll(const QString &dir)
{
    const QDir out(dir);
    return save(barTexture(aluminiumLight, aluminium), out.filePath(QStringLiteral("pbg.png")))
            && save(barTexture(chameleon, chameleonDark), out.filePath(QStringLiteral("pfgg.png")))
            && save(barTexture(skyBlueLight, skyBlue), out.filePath(QStringLiteral("pfgb.png")))
            && save(okMark(), out.filePath(QStringLiteral("ok.png")))
            && save(framedFlag(paintUnionFlag), out.filePath(QStringLiteral("flag_en.png")))
            && save(framedFlag(paintWhiteRedFlag), out.filePath(QStringLiteral("flag_pl.png")))
            && save(splash(), out.filePath(QStringLiteral("splash.png")));
}

// Returns 2 for main to pass on, apart from the 1 of a failed read or write.
int usage()
{
    std::fprintf(stderr, "usage: kavro-art hover|grey IN OUT | kavro-art draw DIR\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && (qstrcmp(argv[1], "hover") == 0 || qstrcmp(argv[1], "grey") == 0)) {
        const QImage in(QString::fromLocal8Bit(argv[2]));
        if (in.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        const bool hover = qstrcmp(argv[1], "hover") == 0;
        return save(mapPixels(in, hover ? brighten : fade), QString::fromLocal8Bit(argv[3])) ? 0
                                                                                             : 1;
    }
    if (argc == 3 && qstrcmp(argv[1], "draw") == 0) {
        // Has to come before QGuiApplication, whose constructor picks the platform plugin;
        // offscreen needs no display. The application object is there for the text in splash(),
        // while hover and grey do without one.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return drawAll(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    return usage();
}
