#pragma once

#include <QCoreApplication>
#include <QString>

class QFile;
class QIODevice;
class SplashScreen;

// Replaces the running program by the newer version the service names: downloads it beside the
// executable, checks its signature and starts it to take the old one's place. The program ends
// afterwards whether or not that worked.
class SelfUpdate
{
    Q_DECLARE_TR_FUNCTIONS(SelfUpdate)

public:
    // Transfers that receive nothing for this long fail, so a stalled web host cannot hold the
    // start for ever.
    static constexpr int TransferTimeoutMs = 30000;

    SelfUpdate(SplashScreen &splash, const QString &programPath);

    // A build with a trusted key and a program folder the user may write to; a system install
    // is left to its package manager. Logs why not.
    bool isPossible(float version) const;
    // Downloads, checks and starts version; true when the new program was started.
    bool run(float version);
    static QString targetName(float version);

private:
    bool openTarget(QFile &target) const;
    bool download(const QString &path, QIODevice &sink) const;
    bool fetchVerified(QFile &target) const;
    bool start(const QString &path) const;
    static void fail(const QString &path, const QString &text);

    SplashScreen &m_splash;
    QString m_programPath;
    QString m_folder;
};
