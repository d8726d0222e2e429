#include <QCoreApplication>
#include <QString>

#include "core/hashcode.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/showhashcode.h"
#include "fuzzapp.h"

// Any pasted or dropped text, keys with any fields among it, fills the add-download dialog and
// the hashcode window without reading outside it. Neither dialog reaches for the network before
// the user acts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    // A large folder keeps the free-space text in play without a query of the real disk.
    static const bool volumes
            = (AddDownloadDialog::setVolumeQuery([](const QString &) { return qint64(1) << 40; }),
               true);
    Q_UNUSED(volumes)
    const QString text
            = FuzzApp::textWithKeys(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    {
        AddDownloadDialog dialog(nullptr, text);
        // Edited text is read again as the user types.
        dialog.hashcodeEdit()->setPlainText(text + text);
    }
    for (const bool moderator : {false, true}) {
        ShowHashcode window(nullptr, text, moderator);
        Q_UNUSED(window)
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
