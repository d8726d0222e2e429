#include "widgets/headerstate.h"

#include <QHeaderView>

#include "widgets/statereader.h"

namespace {

constexpr int Int = StateReader::IntBytes;
constexpr int Bool = StateReader::BoolBytes;
constexpr qint32 VersionMarker = 0xff;
constexpr qint32 Version = 0;
// Orientation, sort order, sort section; then whether the sort indicator shows.
constexpr int SortFieldBytes = 3 * Int + Bool;
// Length and section count; movable, clickable, highlighted, last stretches, cascading; stretch
// and contents sections, default and minimum section size, alignment, resize mode.
constexpr int LayoutFieldBytes = 2 * Int + 5 * Bool + 6 * Int;
// Size, the sections it stands for (a span of several in older states), resize mode.
constexpr int SectionItemBytes = 3 * Int;

// The hidden sections: a count of bits, then the bytes that hold them.
bool skipBits(StateReader &in, quint32 sections)
{
    quint32 bits = 0;
    return in.count(sections, 0, &bits) && in.skip((qint64(bits) + 7) / 8);
}

// Each item is expanded into the sections it spans: all of them together are held to the header's.
bool sectionItemsFit(StateReader &in, quint32 sections)
{
    quint32 items = 0;
    if (!in.count(sections, SectionItemBytes, &items))
        return false;
    quint32 spanned = 0;
    for (quint32 item = 0; item < items; ++item) {
        in.integer();
        const qint32 span = in.integer();
        in.integer();
        if (span < 0 || quint32(span) > sections - spanned)
            return false;
        spanned += quint32(span);
    }
    return in.ok();
}

} // namespace

// What follows the section items (the contents' precision, a custom default size, the last
// section's size) is read by Qt only where it is there, so a state may end before it.
bool HeaderState::fits(const QByteArray &state, int sectionCount)
{
    StateReader in(state);
    const quint32 sections = quint32(qMax(sectionCount, 0));
    return in.integer() == VersionMarker && in.integer() == Version && in.skip(SortFieldBytes)
            && in.skipEntries(sections, Int) && in.skipEntries(sections, Int)
            && skipBits(in, sections) && in.skipEntries(sections, 2 * Int)
            && in.skip(LayoutFieldBytes) && sectionItemsFit(in, sections);
}

bool HeaderState::restore(QHeaderView *header, const QByteArray &state)
{
    if (!fits(state, header->count()))
        return false;
    header->restoreState(state);
    return true;
}
