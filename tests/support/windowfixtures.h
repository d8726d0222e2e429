#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/sessioninfo.h"

class Kavro;
class MyListWidget;
class Task;

// The main window as the tests build it: the account set from code, no login, every warning of
// the build kept so that an unplugged connection fails the test that built it.
namespace WindowFixtures {

// Keeps every warning and critical message printed while it lives, and still prints them.
class WarningLog
{
public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList messages() const;
};

// The window for an account of these flags and rights, built and shown as the start-up does it
// once logged in; what the build warned about lands in warnings.
std::unique_ptr<Kavro> buildWindow(qint32 accountFlags, qint32 rights, QStringList *warnings);

// The same for a premium account that may download and upload unless told otherwise; none, with
// the warnings printed, when the build warned: that means an action or a signal is silently
// unplugged.
std::unique_ptr<Kavro> buildQuietWindow(qint32 accountFlags = AccountFlag::Premium,
                                        qint32 rights
                                        = RightsFlag::CanDownload | RightsFlag::CanUpload);

// Destroys the window with what its close posted, then does what resetCloseFlags and
// clearPendingQuit do, so that the next test starts clean.
void closeWindow(std::unique_ptr<Kavro> &window);

// Puts the process-wide flags of the window's close back to false.
void resetCloseFlags();

// The window's close quits the application. Outside QApplication::exec that makes every local
// event loop started afterwards return at once, until exec runs again: this runs it briefly.
void clearPendingQuit();

// A state as the window stores it: base64 in which every "AAAA" is written as "|".
QString compactText(const QByteArray &state);

// A header state of that many columns whose sections add up to width px (at least 5 a column),
// the first wider by the remainder; the last section does not stretch.
QByteArray headerState(int columns, int width);

// A running task with its active row in list, registered with the task collection.
Task *addRunningTask(MyListWidget *list, const QString &fileName, bool upload);

} // namespace WindowFixtures
