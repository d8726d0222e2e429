#pragma once

#include <QByteArray>

class QHeaderView;

// QHeaderView::restoreState (Qt 5.15) takes the counts of a saved state as they stand: a crafted
// one makes it reserve or append as many entries as the state names. This reads a state as
// QHeaderView::saveState writes it, far enough to hold each count to the header's sections and to
// the bytes left, before the header is given it.
class HeaderState
{
public:
    static bool fits(const QByteArray &state, int sectionCount);
    // The state given to the header where it fits its sections; false where it does not.
    static bool restore(QHeaderView *header, const QByteArray &state);
};
