/*
 * Compares a label's present size with the size its text needs, by different rules for wrapped and
 * unwrapped labels.
 */
#include "labelchecks.h"

#include <QLabel>

bool showsTextWhole(const QLabel *label)
{
    if (label->wordWrap())
        return label->width() >= label->minimumSizeHint().width()
                && label->heightForWidth(label->width()) <= label->height();
    return label->width() >= label->sizeHint().width()
            && label->height() >= label->sizeHint().height();
}
