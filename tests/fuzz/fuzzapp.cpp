/*
 * Brings up the Qt application that the fuzz targets run in, and turns fuzzed bytes into key texts
 * generated by the program's own code. Both start functions go through startWith, which prepares
 * the environment, builds the application and then loads the server list and the picture decoder's
 * path. textWithKeys hands its marked pieces to keyFrom, which fills a Hashcode and lets it write
 * the key.
 */
#include "fuzzapp.h"

#include <functional>

#include <QApplication>
#include <QList>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>

#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "platform/singleapplication.h"
#include "widgets/picturedecoder.h"
#include "taskfixtures.h"

namespace FuzzApp {

namespace {

// Never destroyed: its teardown at exit would run Qt's clean-up routines after the statics
// they reach are gone.
void startWith(const std::function<void(int &, char **)> &makeApplication)
{
    // The variables have to be set before the application is built, because Qt picks its platform
    // plugin in that constructor.
    static QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, home.path().toLocal8Bit());
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    makeApplication(argc, argv);
    FileServerList::instance()->load(TaskFixtures::serverBlob());
    PictureDecoder::setProgram(QStringLiteral(KAVRO_PICTURE_DECODER_PATH));
}

} // namespace

void start()
{
    startWith([](int &argc, char **argv) { new QApplication(argc, argv); });
}

void startSingleInstance(const QString &id)
{
    startWith([&id](int &argc, char **argv) { new SingleApplication(id, argc, argv); });
}

QString keyFrom(const QByteArray &fields)
{
    qint64 size = 0;
    // Missing bytes count as zero: 0x34 0x12 alone gives 0x1234. The eighth byte can set the sign
    // bit, so a size may be negative.
    for (int i = 0; i < 8 && i < fields.size(); ++i)
        size |= qint64(quint8(fields.at(i))) << (8 * i);
    const quint8 choice = fields.size() > 8 ? quint8(fields.at(8)) : 0;
    // The reader demands a path of nine digits.
    static int serial = 100000000;
    Hashcode hashcode;
    // A choice byte of 0x41 is 65, which leaves 2 and so picks 11.
    hashcode.setServerId(QList<qint32>{7, 9, 11}.value(choice % 3));
    hashcode.setFileName(QString::fromUtf8(fields.mid(9)));
    hashcode.setSize(size);
    hashcode.setPath(QStringLiteral("files/%1").arg(++serial));
    hashcode.setHashModifier(5);
    if (choice & 0x80)
        hashcode.setPassword(QStringLiteral("pw"));
    return hashcode.generate();
}

QString textWithKeys(const QByteArray &data)
{
    const QList<QByteArray> pieces = data.split('\x01');
    QString text;
    // Splitting leaves plain text at the even places and key fields at the odd ones.
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray &piece = pieces.at(i);
        if (i % 2 == 0)
            text += QString::fromUtf8(piece);
        else if (piece.size() > 8 && (piece.at(8) & 0x40))
            text += wrapHashcodeText(keyFrom(piece));
        else
            text += keyFrom(piece);
    }
    return text;
}

void addToolBars(QMainWindow *window)
{
    // QMainWindow matches saved bars by object name, so the names matter as much as the places.
    auto addBar = [window](const char *name, Qt::ToolBarArea area) {
        auto *bar = new QToolBar(window);
        bar->setObjectName(QLatin1String(name));
        window->addToolBar(area, bar);
    };
    addBar("MainMenu", Qt::TopToolBarArea);
    addBar("StatusBar", Qt::BottomToolBarArea);
    window->addToolBarBreak(Qt::BottomToolBarArea);
    addBar("DlChart", Qt::BottomToolBarArea);
    window->addToolBarBreak(Qt::BottomToolBarArea);
    addBar("UlChart", Qt::BottomToolBarArea);
}

} // namespace FuzzApp
