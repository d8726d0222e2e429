#include <QtTest>

#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include "app/adwidget.h"
#include "decodewatch.h"
#include "picturefixtures.h"
#include "processstatus.h"
#include "widgets/frameplayer.h"
#include "widgets/picturedecoder.h"
#include "widgets/picturedecoderprocess.h"
#include "widgets/pictureframing.h"

namespace {

using Picture = PictureFraming::Picture;

const QSize Largest(1024, 768);
// The argument that makes the test's program the child of endsWithADecodeRunning.
const char EndWithDecode[] = "--end-with-decode";
// The window's longest turn that still counts as turning, on a loaded machine under sanitizers.
constexpr qint64 TurningMs = 400;
constexpr int AnswerWaitMs = 15000;

bool processGone(qint64 pid)
{
    const QByteArray state = processStatus(pid, "State");
    return state.isEmpty() || state.startsWith('Z');
}

DecodeWatch decodeWatched(const QByteArray &data, int maxFrames = 1)
{
    return DecodeWatch::run(data, Largest, maxFrames, AnswerWaitMs);
}

QByteArray word(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray words(const QVector<quint32> &values)
{
    QByteArray bytes;
    for (quint32 value : values)
        bytes += word(value);
    return bytes;
}

} // namespace

// Pictures from outside are decoded in a process of their own: the window keeps turning
// whatever their bytes, a decode is stopped at its deadline and with the program, and what comes
// back is read as strictly as what goes in.
class TestPictureDecoder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void hostilePicturesLeaveTheWindowTurning_data();
    void hostilePicturesLeaveTheWindowTurning();
    void stillAndAnimatedPicturesDecode();
    void animationPlaysItsFrames();
    void deadlineKillsTheDecode();
    void droppedDecodeKilledAtOnce();
    void endsWithADecodeRunning_data();
    void endsWithADecodeRunning();
    void requestsReadStrictly_data();
    void requestsReadStrictly();
    void answersReadStrictly_data();
    void answersReadStrictly();
};

void TestPictureDecoder::cleanup()
{
    PictureDecoder::setDeadline(PictureDecoder::DeadlineMs);
}

void TestPictureDecoder::hostilePicturesLeaveTheWindowTurning_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("maxFrames");
    using namespace PictureFixtures;
    QTest::newRow("jpeg of empty comments") << jpegWithEmptyMarkers(30000) << 1;
    QTest::newRow("jpeg with a restart before every block")
            << jpegRestartBeforeEveryBlock(Largest) << 1;
    QTest::newRow("arithmetic jpeg of refinements") << jpegArithmeticRefinements(Largest, 90) << 1;
    QTest::newRow("png of chunks with wrong crcs") << pngWithBadChunks(10000) << 1;
    QTest::newRow("gif of clear codes")
            << gifCodes(QSize(64, 64), 8, QVector<int>(100000, 256)) << PictureFraming::MaxFrames;
    QTest::newRow("xbm of blank lines") << xbmOfBlankLines(1 << 20) << 1;
}

// Whatever the decoder makes of them, the window's loop never waits on it, and what comes back
// keeps to the bound.
void TestPictureDecoder::hostilePicturesLeaveTheWindowTurning()
{
    QFETCH(QByteArray, picture);
    QFETCH(int, maxFrames);
    PictureDecoder::setDeadline(1000);
    const DecodeWatch watched = decodeWatched(picture, maxFrames);
    QVERIFY(watched.answered);
    QVERIFY2(watched.longestTurnMs < TurningMs, qPrintable(QString::number(watched.longestTurnMs)));
    for (const PictureFraming::Frame &frame : watched.picture.frames)
        QVERIFY(Largest.expandedTo(frame.image.size()) == Largest);
}

void TestPictureDecoder::stillAndAnimatedPicturesDecode()
{
    const QImage stripes = PictureFixtures::stripes(QSize(37, 11));
    const DecodeWatch still = decodeWatched(PictureFixtures::gifEncoded(stripes));
    QCOMPARE(still.picture.frames.size(), 1);
    QCOMPARE(still.picture.frames.first().image.convertToFormat(QImage::Format_RGB32),
             stripes.convertToFormat(QImage::Format_RGB32));

    const QByteArray animation = PictureFixtures::gifAnimated(
            QSize(8, 6), {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {7, 13});
    const DecodeWatch animated = decodeWatched(animation, PictureFraming::MaxFrames);
    QCOMPARE(animated.picture.frames.size(), 2);
    QCOMPARE(animated.picture.frames.at(0).image.pixel(3, 3), qRgb(255, 0, 0));
    QCOMPARE(animated.picture.frames.at(1).image.pixel(3, 3), qRgb(0, 0, 255));
    QCOMPARE(animated.picture.frames.at(0).delayMs, 70);
    QCOMPARE(animated.picture.frames.at(1).delayMs, 130);
    QCOMPARE(animated.picture.loopCount, -1);
    // A still picture of it is its first frame.
    QCOMPARE(decodeWatched(animation).picture.frames.size(), 1);
}

// Each frame for its delay, round again after the last, and nothing decoded on the way.
void TestPictureDecoder::animationPlaysItsFrames()
{
    const QByteArray animation
            = PictureFixtures::gifAnimated(QSize(8, 6), {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {5, 5});
    const Picture picture = decodeWatched(animation, PictureFraming::MaxFrames).picture;
    QLabel label;
    auto *player = new FramePlayer(picture, &label);
    player->start();
    const auto shown = [&label] { return label.pixmap(Qt::ReturnByValue).toImage().pixel(3, 3); };
    QCOMPARE(shown(), qRgb(255, 0, 0));
    QTRY_COMPARE(shown(), qRgb(0, 0, 255));
    QTRY_COMPARE(shown(), qRgb(255, 0, 0));
    QVERIFY(player->isRunning());
}

// A decode that takes seconds is cut short: nothing shows, and the process is gone.
void TestPictureDecoder::deadlineKillsTheDecode()
{
    PictureDecoder::setDeadline(300);
    QElapsedTimer clock;
    clock.start();
    const DecodeWatch watched = decodeWatched(PictureFixtures::jpegWithEmptyMarkers(60000));
    QVERIFY(watched.answered);
    QVERIFY(watched.picture.isNull());
    // Cut short by the deadline, not refused at once; a coarse timer may fire 5 % early.
    QVERIFY(clock.elapsed() >= 280);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(watched.pid > 0);
    QTRY_VERIFY(processGone(watched.pid));
}

// A decoder deleted with a decode running kills it and waits for nothing.
void TestPictureDecoder::droppedDecodeKilledAtOnce()
{
    auto *decoder = new PictureDecoder;
    decoder->decode(PictureFixtures::jpegWithEmptyMarkers(60000), Largest);
    const qint64 pid = decoder->processId();
    QVERIFY(pid > 0);
    QTest::qWait(100);
    QVERIFY(!processGone(pid));
    // Its input, its output and the program's error output, nothing else of the program's.
    QCOMPARE(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             (QStringList{"0", "1", "2"}));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QByteArray caps = limits.readAll().simplified();
    QVERIFY(caps.contains(QByteArray("Max cpu time ")
                          + QByteArray::number(PictureDecoderProcess::CpuCapSeconds)));
    if (PictureDecoderProcess::CapsMemory)
        QVERIFY(caps.contains(QByteArray("Max address space ")
                              + QByteArray::number(PictureDecoderProcess::MemoryCapBytes)));
    QElapsedTimer clock;
    clock.start();
    delete decoder;
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 2000);
}

void TestPictureDecoder::endsWithADecodeRunning_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("quit") << false;
    // A crash, or a kill, leaves no time to kill the process: it dies with the program.
    QTest::newRow("killed") << true;
}

// The program's end with an ad's picture still decoding: the program ends at once, and the
// decoding process with it.
void TestPictureDecoder::endsWithADecodeRunning()
{
    QFETCH(bool, killed);
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QCoreApplication::applicationFilePath(), {EndWithDecode});
    QVERIFY(child.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() != QProcess::Running, 20000);
    const qint64 decoderPid = child.readLine().trimmed().toLongLong();
    QVERIFY(decoderPid > 0);
    QElapsedTimer clock;
    clock.start();
    if (killed)
        child.kill();
    const bool ended = child.waitForFinished(10000);
    if (!ended)
        child.kill();
    QVERIFY(ended);
    QCOMPARE(child.exitCode(), killed ? int(SIGKILL) : 0);
    // The decode alone takes over ten seconds.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(decoderPid), 2000);
}

void TestPictureDecoder::requestsReadStrictly_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("read");
    const QByteArray data("picture");
    const QByteArray valid = PictureFraming::writeRequest({data, QSize(16, 11), 1});
    QTest::newRow("valid") << valid << true;
    QTest::newRow("short") << valid.chopped(1) << false;
    QTest::newRow("trailing") << valid + 'x' << false;
    QTest::newRow("no frames") << words({16, 11, 0, 7}) + data << false;
    QTest::newRow("too many frames")
            << words({16, 11, PictureFraming::MaxFrames + 1, 7}) + data << false;
    QTest::newRow("longer than the most")
            << words({16, 11, 1, PictureFraming::MaxInputBytes + 1}) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestPictureDecoder::requestsReadStrictly()
{
    QFETCH(QByteArray, request);
    PictureFraming::Request read;
    QTEST(PictureFraming::readRequest(request, &read), "read");
    if (QTest::currentDataTag() == QByteArray("valid")) {
        QCOMPARE(read.data, QByteArray("picture"));
        QCOMPARE(read.largest, QSize(16, 11));
        QCOMPARE(read.maxFrames, 1);
    }
}

void TestPictureDecoder::answersReadStrictly_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("read");
    QImage image(2, 3, QImage::Format_ARGB32);
    image.fill(qRgb(1, 2, 3));
    Picture picture;
    picture.frames = {{image, 40}, {image, 0}};
    picture.loopCount = -1;
    const QByteArray valid = PictureFraming::writePicture(picture);
    const QByteArray pixels(2 * 3 * 4, '\0');
    QTest::newRow("valid") << valid << true;
    QTest::newRow("short") << valid.chopped(1) << false;
    QTest::newRow("trailing") << valid + 'x' << false;
    QTest::newRow("no frames") << words({0, 0}) << false;
    QTest::newRow("more frames than asked for")
            << words({0, 3}) + (words({2, 3, 0}) + pixels).repeated(3) << false;
    QTest::newRow("wider than the bound") << words({0, 1, 5, 3, 0}) + pixels + pixels << false;
    QTest::newRow("empty frame") << words({0, 1, 0, 3, 0}) << false;
    QTest::newRow("delay beyond a gif's")
            << words({0, 1, 2, 3, PictureFraming::MaxDelayMs + 1}) + pixels << false;
    QTest::newRow("loop count beyond a gif's") << words({65537, 1, 2, 3, 0}) + pixels << false;
    QTest::newRow("frame claiming more than is there") << words({0, 1, 4, 4, 0}) + pixels << false;
}

// The bound is 4 × 4 and two frames.
void TestPictureDecoder::answersReadStrictly()
{
    QFETCH(QByteArray, answer);
    Picture picture;
    QTEST(PictureFraming::readPicture(answer, QSize(4, 4), 2, &picture), "read");
    if (QTest::currentDataTag() == QByteArray("valid")) {
        QCOMPARE(picture.frames.size(), 2);
        QCOMPARE(picture.frames.at(0).delayMs, 40);
        QCOMPARE(picture.frames.at(1).image.pixel(1, 2), qRgb(1, 2, 3));
        QCOMPARE(picture.loopCount, -1);
    }
}

namespace {

// An ad whose picture takes seconds to decode, shown until its decode has started; then the
// program ends as a window's quit ends it.
int endWithDecode(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString url = QStringLiteral("http://127.0.0.1:1/ads/slow.jpg");
    QDir().mkpath(QFileInfo(AdWidget::cachePath(url)).path());
    QFile cached(AdWidget::cachePath(url));
    if (!cached.open(QIODevice::WriteOnly))
        return 2;
    cached.write(PictureFixtures::jpegWithEmptyMarkers(60000));
    cached.close();
    AdWidget widget;
    AdInfo ad;
    ad.url = url;
    ad.id = 1;
    ad.kind = AdKind::Image;
    widget.setAd(ad);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const PictureDecoder *decoder = widget.findChild<PictureDecoder *>();
        if (!decoder || !decoder->isRunning())
            return;
        std::printf("%lld\n", static_cast<long long>(decoder->processId()));
        std::fflush(stdout);
        poll.stop();
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    poll.start(10);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], EndWithDecode) == 0)
        return endWithDecode(argc, argv);
    QApplication app(argc, argv);
    TestPictureDecoder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturedecoder.moc"
