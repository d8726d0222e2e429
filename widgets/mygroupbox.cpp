/*
 * Replaces the group box's normal painting, so that only a coloured title and, if checkable, the
 * indicator appear.
 */
#include "widgets/mygroupbox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

MyGroupBox::MyGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void MyGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(0x01, 0x83, 0x83));
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    int x = 10;
    if (isCheckable()) {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        QStyleOptionButton indicator;
        indicator.initFrom(this);
        // Carries the on or off flag, without which the indicator would not show whether the box
        // is checked.
        indicator.state = option.state;
        indicator.rect = style()->subControlRect(
                QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
        indicator.rect.moveTo(10, 2);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &indicator, &painter, this);
        // The title starts after the indicator: a 13 pixel one gives 10 + 13 + 4 = 27.
        x += indicator.rect.width() + 4;
    }
    painter.drawText(x, 15, title());
}
