#include <QElapsedTimer>
#include <QVector>
#include <QtTest>

#include "app/adwidget.h"
#include "benchmode.h"
#include "decodewatch.h"
#include "picturefixtures.h"
#include "widgets/boundedpicture.h"
#include "widgets/jpegmeasure.h"
#include "widgets/picturedecoder.h"
#include "widgets/picturedecoderprocess.h"

namespace {
const QSize Largest(1024, 768);
const int Reads = quickBenchmarks() ? 3 : 10;
const double ReadGoalMs = 100;
constexpr qint64 MaxBytes = AdWidget::MaxFileBytes;

// The GIF's 1 × 1 frame with as many rounds of growing strings as an ad's file holds.
QByteArray fullGifOfGrowingStrings()
{
    const int one = PictureFixtures::gifGrowingStrings(1).size();
    const int round = PictureFixtures::gifGrowingStrings(2).size() - one;
    return PictureFixtures::gifGrowingStrings(1 + int((MaxBytes - one) / round));
}

QByteArray fullJpegOfEmptyScans()
{
    constexpr int ScanBytes = 10;
    const QSize size(800, 600);
    const int base = PictureFixtures::jpegWithEmptyScans(size, 0).size();
    return PictureFixtures::jpegWithEmptyScans(size, int((MaxBytes - base) / ScanBytes));
}

// As many scans as are let through: each goes over every block again.
QByteArray jpegOfMostScans()
{
    const int written = JpegMeasure::scans(PictureFixtures::jpegWithEmptyScans(Largest, 0));
    return PictureFixtures::jpegWithEmptyScans(Largest, JpegMeasure::MaxScans - written);
}

// Inflating to the most that an ad's file can hold compressed.
QByteArray fullPngInflating(const QSize &size)
{
    qint64 inflated = qint64(4) << 30;
    QByteArray data = PictureFixtures::pngInflatingTo(size, inflated);
    while (data.size() > MaxBytes)
        data = PictureFixtures::pngInflatingTo(size, inflated -= 64 << 20);
    return data;
}

// Texts of just under the most the PNG decoder inflates of one, as many as the file holds.
QByteArray fullPngOfTexts()
{
    constexpr qint64 Inflated = 7900000;
    const int one = PictureFixtures::pngWithCompressedChunk("zTXt", Inflated).size();
    const int chunk = PictureFixtures::pngWithCompressedChunk("zTXt", Inflated, 2).size() - one;
    return PictureFixtures::pngWithCompressedChunk(
            "zTXt", Inflated, 1 + int((MaxBytes - one) / chunk));
}

// Entries that each keep to their rows, as many as an ad's file holds.
QByteArray fullIconOfScreens()
{
    const QByteArray entry = PictureFixtures::png(Largest, true);
    return PictureFixtures::icon(
            QSize(0, 0),
            QByteArrayList(
                    QVector<QByteArray>(int(MaxBytes / (entry.size() + 16)), entry).toList()));
}

// As many of `unit` after `base` as an ad's file holds.
int fitting(int base, int unit)
{
    return int((MaxBytes - base) / unit);
}

} // namespace

// Prints how long BoundedPicture::read holds the thread for pictures of an ad's largest file:
// those whose data asks for far more work than their pixels, which it leaves out, and large
// ones as encoders write them, which it decodes.
class BenchBoundedPicture : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void decodedApart_data();
    void decodedApart();
};

void BenchBoundedPicture::read_data()
{
    using namespace PictureFixtures;
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("shown");

    QTest::newRow("gif, 1 x 1 frame of growing strings") << fullGifOfGrowingStrings() << false;
    QTest::newRow("progressive jpeg 800 x 600, empty scans") << fullJpegOfEmptyScans() << false;
    QTest::newRow("png 16 x 16 inflating to gigabytes") << fullPngInflating(QSize(16, 16)) << false;
    QTest::newRow("png 16 x 16 with texts inflating to gigabytes") << fullPngOfTexts() << false;
    QTest::newRow("icon of screen-sized entries") << fullIconOfScreens() << false;
    QTest::newRow("png 1024 x 768 of noise") << saved(noise(Largest), "PNG") << true;
    QTest::newRow("progressive jpeg 1024 x 768 of noise")
            << saved(noise(Largest), "JPEG", true) << true;
    QTest::newRow("progressive jpeg 1024 x 768 with the most scans") << jpegOfMostScans() << true;
    QTest::newRow("gif 1024 x 768 of noise") << gifEncoded(noise(Largest)) << true;
}

void BenchBoundedPicture::read()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, shown);
    QVERIFY(data.size() <= MaxBytes);
    QVector<double> times;
    for (int n = 0; n < Reads; ++n) {
        QElapsedTimer timer;
        timer.start();
        const QImage picture = BoundedPicture::read(data, Largest);
        times << timer.nsecsElapsed() / 1e6;
        QCOMPARE(!picture.isNull(), shown);
    }
    const Spread ms = spread(times);
    qInfo("BoundedPicture::read, %s (%.2f MB, %s): median %.1f ms, most %.1f ms over %d reads "
          "(goal < %.0f ms: %s)",
          QTest::currentDataTag(),
          data.size() / 1e6,
          shown ? "shown" : "left out",
          ms.median,
          ms.max,
          Reads,
          ReadGoalMs,
          goalText(ms.max < ReadGoalMs));
}

// Pictures that beat the measures, each as large as an ad's file, decoded in the process: the
// window's longest turn meanwhile, and the memory the process held, beside their goals.
void BenchBoundedPicture::decodedApart_data()
{
    using namespace PictureFixtures;
    QTest::addColumn<QByteArray>("data");
    const int jpeg = jpegWithEmptyMarkers(0).size();
    const int png = pngWithBadChunks(0).size();
    const int gif = gifCodes(QSize(64, 64), 8, {}).size();
    QTest::newRow("jpeg of empty comments") << jpegWithEmptyMarkers(fitting(jpeg, 4));
    QTest::newRow("jpeg with a restart before every block") << jpegRestartBeforeEveryBlock(Largest);
    QTest::newRow("arithmetic jpeg of refinements")
            << jpegArithmeticRefinements(Largest, JpegMeasure::MaxScans);
    QTest::newRow("png of chunks with wrong crcs") << pngWithBadChunks(fitting(png, 12));
    // Nine bits a code, in sub-blocks of 255 bytes behind a length byte.
    const int clears = int(qint64(MaxBytes - gif) * 8 * 255 / (9 * 256)) - 64;
    QTest::newRow("gif of clear codes") << gifCodes(QSize(64, 64), 8, QVector<int>(clears, 256));
    QTest::newRow("xbm of blank lines") << xbmOfBlankLines(fitting(100, 1));
    QTest::newRow("progressive jpeg 1024 x 768 of noise") << saved(noise(Largest), "JPEG", true);
}

void BenchBoundedPicture::decodedApart()
{
    QFETCH(QByteArray, data);
    QVERIFY(data.size() <= MaxBytes);
    const DecodeWatch watch = DecodeWatch::run(data, Largest, 1, 4 * PictureDecoder::DeadlineMs);
    const qint64 capKiB = PictureDecoderProcess::MemoryCapBytes / 1024;
    qInfo("PictureDecoder, %s (%.2f MB, %s after %lld ms, deadline %d ms): window's longest turn "
          "%lld ms (goal < %.0f ms: %s), decoder held %lld MiB (cap %lld MiB: %s)",
          QTest::currentDataTag(),
          data.size() / 1e6,
          !watch.picture.isNull() ? "shown" : "left out",
          static_cast<long long>(watch.answerMs),
          PictureDecoder::DeadlineMs,
          static_cast<long long>(watch.longestTurnMs),
          ReadGoalMs,
          goalText(watch.longestTurnMs < ReadGoalMs),
          static_cast<long long>(watch.heldKiB / 1024),
          static_cast<long long>(capKiB / 1024),
          goalText(watch.heldKiB < capKiB));
}

QTEST_MAIN(BenchBoundedPicture)
#include "bench_boundedpicture.moc"
