#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include "account.h"
#include "fileserverconfig.h"
#include "fileserverfaults.h"

// Everything the fake service is told on its command line or in its config file.
class PeerOptions
{
public:
    bool parse(const QStringList &arguments, QString *error);

    bool control = false;
    QHostAddress address = QHostAddress::LocalHost;
    QList<quint16> loginPorts;
    int refusedPorts = 0;
    QList<quint16> tunnelPorts;
    bool tunnelClose = false;
    int tunnelTrickleMs = 0;
    qint64 dropAfterBytes = -1;
    bool byteAtATime = false;
    int replyDelayMs = 0;
    bool garbageBeforeReply = false;
    int keepAliveMs = 0;
    int keepAliveLateMs = 0;
    qint32 greetingPoints = -1;
    int slotWaitSeconds = 0;
    int slotRefusals = -1;
    QList<Account> accounts;
    int loginStatus = -1;
    float latestVersion = 2.0f;
    float firstLatestVersion = 0.0f; // named to the first login only, when set
    QString loginMessage;
    QList<FileServerConfig> fileServers;
    quint16 fileServerPort = 0;
    FileServerFaults fileFaults;
    // Where the file servers keep their files across runs; empty: a temporary folder.
    QString storeFolder;
    int webPort = -1;
    bool webSilent = false;
    int webLoginDelayMs = 0;
    QString updateFile;
    QString updateKey;
    QString updateFault;
    QString webStall; // the path of a translation file that stalls half-way
    QString crashReply; // how POST /crash answers: empty (200), "500", "close" or "stall"
    // The advertisements of login replies without Premium (adreplies.h has the form). No
    // tool-bar ad unless asked: a window fetches one, and a test that did not ask for it would
    // wait on the fetch at its end.
    QString toolBarAd = QStringLiteral("1:0:468:60");
    QString popUpAd = QStringLiteral("3:8:300:250:<b>Premium</b>");
    qint32 adInterval = 15;
    bool adAtStart = true;
    // The SOCKS5 front: its port (below 0: none) and the login host's name that only it resolves.
    int socksPort = -1;
    QString socksLoginName = QStringLiteral("login.kavro.invalid");
    // The feed options as control-command words (feedroutes.h).
    QList<QStringList> feedCommands;

private:
    bool readConfig(const QString &path, QString *error);
    static bool parseAccount(const QString &text, Account *account);
    bool applyLimits(const QStringList &specs);
    static bool parsePorts(const QString &text, QList<quint16> *ports);
};
