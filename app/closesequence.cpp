#include "app/closesequence.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/kavrotexts.h"
#include "app/sizeupdates.h"
#include "app/speedupdates.h"
#include "app/traycontroller.h"
#include "core/appflags.h"
#include "core/settingskeys.h"
#include "core/tasks.h"
#include "core/tools.h"

CloseSequence::CloseSequence(TrayController &tray, SpeedUpdates &speeds, SizeUpdates &sizes)
    : m_tray(tray)
    , m_speeds(speeds)
    , m_sizes(sizes)
{
}

// A program ended by its start-up, a self-update or a logout elsewhere has dealt with its tasks.
bool CloseSequence::close()
{
    if (!exitRequested && !confirmed())
        return false;
    m_speeds.timer()->stop();
    m_sizes.timer()->stop();
    if (!exitRequested) {
        // The pop-up paints tasks; it must be gone before they are torn down.
        m_tray.showQuickInfo(false);
        closingApplication = true;
        Tasks::instance()->Save(true);
    }
    QCoreApplication::quit();
    return true;
}

// A shutdown after transfers closes without asking.
bool CloseSequence::confirmed()
{
    if (shutdownInProgress || !Tools::store()->value(Key::MainAskBeforeClose, true).toBool())
        return true;
    return Tools::askQuestion(KavroTexts::tr("Closing"),
                              KavroTexts::tr("Do you really want to close the application?"),
                              false,
                              true,
                              1);
}
