#include <cstdlib>

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLocalSocket>
#include <QMainWindow>
#include <QSettings>

#include "app/commandline.h"
#include "app/downloadintake.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "fuzzapp.h"
#include "platform/singleapplication.h"
#include "taskfixtures.h"
#include "unusedaddress.h"
#include "windowformfixture.h"

// A link or a message on its way from a second start to the download intake: the arguments as
// the command line reads them, the message over the primary's local socket, and what the intake
// makes of it. The first byte picks the road and the automatic download; the rest is text with
// keys (FuzzApp::textWithKeys) whose zero characters separate the arguments, or for the raw road
// the bytes the socket carries as they are.
namespace {

const char InstanceId[] = "kavro-fuzz";

enum Road { Framed, Raw, Direct };

struct Intake
{
    WindowFormFixture form{0};
    DownloadIntake intake{&form.host(), form.form()};
    bool received = false;

    // The new tasks stay where they are: a start would reach for the network.
    void process(const QString &message)
    {
        intake.processMessage(message);
        for (Task *task : Tasks::instance()->tasks())
            QCoreApplication::removePostedEvents(task, QEvent::MetaCall);
        received = true;
    }
};

Intake &intake()
{
    static Intake *made = [] {
        FuzzApp::startSingleInstance(QLatin1String(InstanceId));
        TaskFixtures::registerLists();
        QSettings *settings = Tools::store();
        UnusedAddress::pointAtNoService(settings);
        settings->setValue(Key::MainDownloadsFolder, qEnvironmentVariable("HOME") + "/Downloads");
        sessionRecord.rights = RightsFlag::CanDownload | RightsFlag::CanUpload;
        auto *made = new Intake;
        QObject::connect(qobject_cast<SingleApplication *>(qApp),
                         &SingleApplication::messageReceived,
                         [made](const QString &message) { made->process(message); });
        return made;
    }();
    return *made;
}

QByteArray framed(const QString &message)
{
    const QByteArray text = message.toUtf8();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(text.size());
    return bytes + text;
}

// The primary has read what came and let the connection go.
void send(const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + InstanceId
                           + "-instance.socket");
    if (!socket.waitForConnected(5000))
        std::abort();
    socket.write(bytes);
    socket.flush();
    socket.disconnectFromServer();
    const QDeadlineTimer deadline(5000);
    do {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (deadline.hasExpired())
            std::abort();
    } while (!qApp->findChildren<QLocalSocket *>().isEmpty()
             || socket.state() != QLocalSocket::UnconnectedState);
}

void clear(Intake &made)
{
    qDeleteAll(made.form.host().findChildren<QDialog *>());
    TaskFixtures::clearTasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    made.received = false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Intake &made = intake();
    if (size == 0)
        return 0;
    Tools::store()->setValue(Key::MainClipboardAutoDownload, bool(data[0] & 1));
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const Road road = Road((data[0] >> 1) % 3);
    if (road == Raw) {
        send(rest);
    } else {
        QStringList arguments{QStringLiteral("Kavro")};
        arguments += FuzzApp::textWithKeys(rest).split(QChar(0));
        const CommandLine line(arguments);
        if (line.hasArgument() && !line.isCrashReport() && !line.isUpdate()) {
            if (road == Framed)
                send(framed(line.argument()));
            else
                made.process(line.argument());
            // A whole frame within the size the primary takes is always delivered.
            if (!made.received && framed(line.argument()).size() <= (1 << 20))
                std::abort();
        }
    }
    clear(made);
    return 0;
}
