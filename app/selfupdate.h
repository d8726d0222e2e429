#pragma once

#include <functional>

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
    // Sizes no release reaches; a larger body is no program, nor a signature.
    static constexpr qint64 MaxProgramBytes = 256 * 1024 * 1024;
    static constexpr qint64 MaxSignatureBytes = 64 * 1024;
    // The download stops rather than leave less than this free on the program's disk.
    static constexpr qint64 KeptFreeBytes = 64 * 1024 * 1024;
    // Free bytes on the disk of a folder, -1 when unknown; tests stand in for the disk.
    using FreeSpaceQuery = std::function<qint64(const QString &folder)>;

    SelfUpdate(SplashScreen &splash, const QString &programPath);

    // A build with a trusted key and a program folder the user may write to; a system install
    // is left to its package manager. Logs why not.
    bool isPossible(float version) const;
    // Downloads, checks and starts version; true when the new program was started.
    bool run(float version);
    static QString targetName(float version);
    // An empty query asks the disk again.
    static void setFreeSpaceQuery(const FreeSpaceQuery &query);

private:
    bool openTarget(QFile &target) const;
    bool download(const QString &path, QIODevice &sink, qint64 limit, bool onDisk) const;
    bool leavesRoom(qint64 bytes) const;
    bool fetchVerified(QFile &target) const;
    bool start(const QString &path) const;
    static void fail(const QString &path, const QString &text);

    SplashScreen &m_splash;
    QString m_programPath;
    QString m_folder;
};
