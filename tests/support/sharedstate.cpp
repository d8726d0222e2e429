/*
 * Resets the process-wide singletons and the session record between tests.
 */
#include "sharedstate.h"

#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "taskfixtures.h"

void resetSharedState(const QByteArray &servers)
{
    FileServerList::instance()->load(servers);
    // Zero stands for no account limit, so a limit set by an earlier test does not carry over.
    FileServerList::instance()->setAccountDownloadLimit(0);
    FileServerList::instance()->setAccountUploadLimit(0);
    sessionRecord = SessionInfo();
    TaskFixtures::clearTasks();
}

void resetSharedState()
{
    resetSharedState(TaskFixtures::serverBlob());
}
