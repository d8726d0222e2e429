#pragma once

#include <QMetaType>
#include <QtGlobal>

// The value of a progress cell: a percent (drawn capped at 100) and whether the transfer ended.
struct ItemProgressBar
{
    ItemProgressBar(quint8 percent = 0, bool done = false)
        : percent(percent)
        , done(done)
    {
    }

    // Callers that narrow a percentage to 8 bits go through here, so 256 % never wraps to 0 %.
    static ItemProgressBar fromBytes(qint64 transferred, qint64 total, bool done);

    quint8 percent;
    bool done;
};

Q_DECLARE_METATYPE(ItemProgressBar)
