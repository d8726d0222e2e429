/*
 * Maps two-letter codes to cells of the sprite. countryCodes() unfolds a compact table into a
 * list, and a code's index in that list is its cell number, which cellAt() turns into pixels.
 * Table and picture must therefore keep the same order.
 */
#include "dialogs/flagsprite.h"

#include <QPainter>

namespace {

// Per first letter "a" to "z", the second letters of the codes the sprite holds.
const char CountryCodeTable[]
        = "defgilmnorstuwxz;abdefghijlmnorstvwyz;acdfghiklmnorsuvxyz;ejkmoz;ceghrst;ijkmor;"
          "abdefhilmnpqrstuwy;kmnrtu;delnoqrst;mop;eghimnprwyz;abcikrstuvy;"
          "acdefghklmnopqrstuvwxyz;acefgilopruz;m;aefghklmnrstwy;a;eosuw;abcdeghijklmnortvyz;"
          "cdfghjklmnortvwz;agmsyz;aceginu;fs;;etu;amw";

// Cell 16, the code "ba", lies at column 16 % 15 = 1 and row 16 / 15 = 1, so at (16, 11).
QPoint cellAt(int n)
{
    return QPoint(FlagSprite::CellWidth * (n % FlagSprite::CellsPerRow),
                  FlagSprite::CellHeight * (n / FlagSprite::CellsPerRow));
}

} // namespace

QStringList FlagSprite::countryCodes()
{
    QStringList codes;
    char first = 'a';
    for (const char *c = CountryCodeTable; *c; ++c) {
        // An empty group still moves the letter on: nothing starts with "x", so "ye" follows "ws".
        if (*c == ';')
            ++first;
        else
            codes << QString::fromLatin1(QByteArray() + first + *c);
    }
    return codes;
}

QPoint FlagSprite::cell(const QString &code)
{
    // Case counts: "PL" is not found, "pl" is.
    const int n = countryCodes().indexOf(code);
    return n < 0 ? QPoint(-1, -1) : cellAt(n);
}

QHash<QString, QImage> FlagSprite::flags(const QImage &sprite)
{
    QHash<QString, QImage> flags;
    const QStringList codes = countryCodes();
    for (int n = 0; n < codes.size(); ++n) {
        QImage flag(CellWidth, CellHeight, QImage::Format_ARGB32_Premultiplied);
        flag.fill(Qt::transparent);
        QPainter painter(&flag);
        painter.drawImage(QPoint(0, 0), sprite, QRect(cellAt(n), flag.size()));
        painter.end();
        flags.insert(codes.at(n), flag);
    }
    return flags;
}
