#include <cstdlib>

#include <QCoreApplication>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <QToolBar>
#include <QTreeWidget>

#include "app/windowstates.h"
#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "fuzzapp.h"
#include "widgets/headerstate.h"
#include "widgets/toolbarstate.h"

namespace {

const QStringList &secretKeys()
{
    static const QStringList keys = {Key::MainDefaultPassword,
                                     Key::MainLastDownloadPassword,
                                     Key::ConnectionProxyPassword,
                                     Key::FeedPassword.arg(1)};
    return keys;
}

const QStringList &stateKeys()
{
    static const QStringList keys
            = {Key::StatesWindowGeometry, Key::StatesMainToolBars, Key::StatesDlList};
    return keys;
}

// The values the settings dialog reads as numbers, flags and choices.
const QStringList &numberKeys()
{
    static const QStringList keys = {Key::MainPaletteModifier,
                                     Key::MainActiveTab,
                                     Key::MainApplicationTheme,
                                     Key::MainClipboardAutoDownload,
                                     Key::ConnectionDownloadSpeedLimit,
                                     Key::ConnectionUploadSpeedLimit,
                                     Key::ConnectionLSPort,
                                     Key::ConnectionFSPort,
                                     Key::ConnectionProxyType,
                                     Key::ConnectionProxyPort,
                                     Key::AppearanceTabRoundness,
                                     Key::AppearanceSpeedChartHeight,
                                     Key::NotifyStatusTime,
                                     Key::NotifyCloseTimer,
                                     Key::ShutdownDownloadShutdownAction,
                                     Key::ShutdownUploadShutdownAction,
                                     Key::FeedHoursInterval,
                                     Key::FeedCheckTime,
                                     Key::FeedCheckDays,
                                     Key::FeedSource.arg(1),
                                     Key::FeedActive.arg(1),
                                     Key::FeedDownloadCache.arg(1),
                                     Key::MainKavroVersion};
    return keys;
}

// A secret that reads back is written and read again unchanged.
void readSecrets(QSettings *store)
{
    for (const QString &key : secretKeys()) {
        const QString plain = StoredSecrets::read(store, key);
        StoredSecrets::write(store, key, plain);
        if (StoredSecrets::read(store, key) != plain)
            std::abort();
    }
}

// The window restores its geometry, its tool bars and a list's header from these states, the
// last two only where they fit, as the program does.
void restoreStates(QSettings *store)
{
    auto state = [store](int index) {
        return WindowStates::decodeState(store->value(stateKeys().at(index)).toString());
    };
    QMainWindow window;
    FuzzApp::addToolBars(&window);
    window.restoreGeometry(state(0));
    ToolBarState::restore(&window, state(1), window.findChildren<QToolBar *>().size());
    QTreeWidget list;
    list.setColumnCount(FuzzApp::ListColumns);
    HeaderState::restore(list.header(), state(2));
}

} // namespace

// Any values in settings.ini, one per key of the tables above between zero bytes, are read by
// the settings dialog, the stored secrets and the window states without reading outside them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    QSettings *store = Tools::store();
    store->clear();
    const QList<QByteArray> values
            = QByteArray(reinterpret_cast<const char *>(data), int(size)).split('\0');
    const QStringList keys = secretKeys() + stateKeys() + numberKeys();
    for (int i = 0; i < keys.size() && i < values.size(); ++i)
        store->setValue(keys.at(i), QString::fromUtf8(values.at(i)));
    readSecrets(store);
    restoreStates(store);
    {
        Settings dialog(nullptr, false);
        Q_UNUSED(dialog)
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
