/*
 * Collects the facts that identify this computer: processor registers, network adapters, and a
 * text joined from the root volume's UUID and the machine id. The queries keep no state and read
 * the system anew on each call. Missing sources show up as false or an empty string, and the
 * joined text is given only when both halves were found.
 */
#include "platform/systemmachineparts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

bool SystemMachineParts::cpuidQuery(
        quint32 leaf, quint32 &eax, quint32 &ebx, quint32 &ecx, quint32 &edx) const
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Subleaf 0 is always asked for. The macro does not compare the leaf with the highest one the
    // processor supports, so true means only that the instruction ran.
    __cpuid_count(leaf, 0, a, b, c, d);
    eax = a;
    ebx = b;
    ecx = c;
    edx = d;
    return true;
#else
    // Other processors have no CPUID; the outputs are zeroed so that the caller never reads
    // uninitialised values.
    Q_UNUSED(leaf)
    eax = ebx = ecx = edx = 0;
    return false;
#endif
}

QList<NetworkAdapter> SystemMachineParts::networkAdapters() const
{
    QList<NetworkAdapter> adapters;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        NetworkAdapter adapter;
        adapter.name = interface.name();
        adapter.humanReadableName = interface.humanReadableName();
        adapter.hardwareAddress = interface.hardwareAddress();
        adapter.up = interface.flags().testFlag(QNetworkInterface::IsUp);
        adapter.loopBack = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        adapter.valid = interface.isValid();
        adapter.addressCount = interface.addressEntries().size();
        // The kernel gives an interface a "device" link only when a device backs it; "lo" and
        // bridges have none. Such adapters are flagged here, not left out.
        adapter.virtualDevice = !QFileInfo::exists(
                QStringLiteral("/sys/class/net/%1/device").arg(interface.name()));
        adapters.append(adapter);
    }
    return adapters;
}

bool SystemMachineParts::readBoardAndVolumeSerial(QString &out) const
{
    const QString volume = rootVolumeUuid();
    const QString board = machineId();
    // With either half missing, out keeps its former value.
    if (volume.isEmpty() || board.isEmpty())
        return false;
    out = volume + QLatin1Char(';') + board;
    return true;
}

// The UUID whose /dev/disk/by-uuid link names the device mounted at "/".
QString SystemMachineParts::rootVolumeUuid()
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return QString();
    QString source;
    QString deviceNumber;
    // Fields: id, parent, major:minor, root, mount point, ... " - ", type, source. The last
    // mount on "/" is the one in effect.
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        // In "36 35 8:1 / / rw shared:1 - ext4 /dev/sda1 rw" the number is field 2, the mount
        // point field 4 and the source two past the "-". That separator has to be searched for,
        // since the number of optional fields before it varies.
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        if (fields.size() < 5 || fields.at(4) != "/" || separator < 0
            || separator + 2 >= fields.size())
            continue;
        deviceNumber = QString::fromLatin1(fields.at(2));
        source = QFileInfo(QString::fromLocal8Bit(fields.at(separator + 2))).canonicalFilePath();
    }
    const QDir byUuid(QStringLiteral("/dev/disk/by-uuid"));
    // The links lead to block devices, which QDir lists only with the System filter.
    for (const QFileInfo &link : byUuid.entryInfoList(QDir::System | QDir::Files)) {
        const QString target = link.canonicalFilePath();
        struct stat status;
        // st_rdev is the device the node stands for, not the one it is stored on. Comparing
        // numbers helps when the source, such as "/dev/root", has no node; comparing paths helps
        // when the file system, such as btrfs, reports a number of its own.
        const bool sameNumber = ::stat(QFile::encodeName(target).constData(), &status) == 0
                && QStringLiteral("%1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev))
                        == deviceNumber;
        // Without the empty check, a dangling link would match a source that could not be
        // resolved.
        if (!target.isEmpty() && (target == source || sameNumber))
            return link.fileName().toUpper();
    }
    return QString();
}

QString SystemMachineParts::machineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Trimming drops the line break, which would otherwise end up in the joined text.
    return QString::fromLatin1(file.readLine(64)).trimmed();
}
