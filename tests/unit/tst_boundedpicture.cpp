#include "widgets/boundedpicture.h"

#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QtTest>

#include "picturefixtures.h"
#include "widgets/jpegmeasure.h"

// Exported by the plugin's moc below, as a plugin library's are.
extern "C" Q_DECL_EXPORT QObject *qt_plugin_instance();
extern "C" Q_DECL_EXPORT const char *qt_plugin_query_metadata();

namespace {

const QSize Largest(1024, 768);

// What the decoders said, as the libraries behind them warn of what they find.
QStringList decoderMessages;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    decoderMessages << message;
}

// A format the bound knows nothing of, whose reader reports a size its decoder does not keep to.
class UnmeasuredHandler : public QImageIOHandler
{
public:
    static const QByteArray Magic;

    bool canRead() const override { return device()->peek(Magic.size()) == Magic; }
    bool read(QImage *image) override
    {
        *image = QImage(4000, 1, QImage::Format_RGB32);
        image->fill(Qt::red);
        return true;
    }
    bool supportsOption(ImageOption option) const override { return option == Size; }
    QVariant option(ImageOption option) const override
    {
        return option == Size ? QSize(1, 1) : QVariant();
    }
};

const QByteArray UnmeasuredHandler::Magic("unmeasured");

} // namespace

class UnmeasuredFormat : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "tst_boundedpicture.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        if (format == "unmeasured")
            return CanRead;
        return format.isEmpty() && device && device->peek(10) == UnmeasuredHandler::Magic
                ? CanRead
                : Capabilities();
    }
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new UnmeasuredHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("unmeasured") : format);
        return handler;
    }
};

// Pictures are measured by what decodes, before anything is decoded.
class TestBoundedPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void measuredBeforeDecoding_data();
    void measuredBeforeDecoding();
    void encodedGifsShowTheirPixels_data();
    void encodedGifsShowTheirPixels();
    void cutShortMeasuredWithin_data();
    void cutShortMeasuredWithin();
};

void TestBoundedPicture::initTestCase()
{
    qRegisterStaticPluginFunction({qt_plugin_instance, qt_plugin_query_metadata});
    QVERIFY(QImageReader::supportedImageFormats().contains("unmeasured"));
}

void TestBoundedPicture::measuredBeforeDecoding_data()
{
    using namespace PictureFixtures;
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<QSize>("shown");
    const QRgb red = qRgb(200, 0, 0);
    const QSize small(16, 16);

    QTest::newRow("png") << saved(QSize(100, 50), "PNG") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("tall png") << png(QSize(1, 20000), true) << QSize(1, 20000) << QSize();
    // 16 × 16 grey rows take 16 × 17 bytes; these take a thousand times that.
    QTest::newRow("png inflating beyond its rows")
            << pngInflatingTo(small, 16 << 20) << small << QSize();
    // A chunk for each byte: each inflates to a little, and the rows fill a few chunks in.
    QTest::newRow("png inflating beyond its rows over many chunks")
            << pngInflatingTo(small, 16 << 20, false, 1 << 20) << small << QSize();
    QTest::newRow("png inflating a byte beyond its rows")
            << pngInflatingTo(QSize(13, 7), 7 * 14 + 1) << QSize(13, 7) << QSize();
    // Seven passes over 13 × 7 pixels: rows of 2, 2, 4, 3, 7, 6 and 13 pixels, each with its
    // filter byte, 1, 1, 1, 2, 2, 4 and 3 times.
    QTest::newRow("interlaced png")
            << pngInflatingTo(QSize(13, 7), 105, true) << QSize(13, 7) << QSize(13, 7);
    QTest::newRow("interlaced png inflating a byte beyond its rows")
            << pngInflatingTo(QSize(13, 7), 106, true) << QSize(13, 7) << QSize();
    QTest::newRow("png with a short text")
            << pngWithCompressedChunk("zTXt", 1000) << small << small;
    for (const char *chunk : {"zTXt", "iTXt", "iCCP"})
        QTest::addRow("png whose %s inflates to megabytes", chunk)
                << pngWithCompressedChunk(chunk, 2 << 20) << small << QSize();

    QTest::newRow("jpeg") << saved(QSize(64, 32), "JPEG") << QSize(64, 32) << QSize(64, 32);
    QTest::newRow("progressive jpeg")
            << saved(stripes(QSize(120, 80)), "JPEG", true) << QSize(120, 80) << QSize(120, 80);
    QTest::newRow("jpeg of empty comments") << jpegWithEmptyMarkers(1000) << small << small;
    QTest::newRow("arithmetic jpeg")
            << jpegArithmeticRefinements(QSize(64, 48), 3) << QSize(64, 48) << QSize(64, 48);
    QTest::newRow("jpeg with too many scans")
            << jpegWithEmptyScans(QSize(120, 80), JpegMeasure::MaxScans) << QSize(120, 80)
            << QSize();

    QTest::newRow("bmp") << saved(QSize(16, 11), "BMP") << QSize(16, 11) << QSize(16, 11);
    QTest::newRow("top-down bmp") << bitmapTopDown(QSize(16, 11)) << QSize(16, 11) << QSize(16, 11);

    QTest::newRow("gif whose codes stand for millions of pixels")
            << gifGrowingStrings(1) << QSize(1, 1) << QSize();
    // Six pixels for a frame of four, as encoders pad.
    QTest::newRow("gif with trailing codes")
            << gifCodes(QSize(2, 2), 2, {4, 1, 1, 1, 1, 1, 1, 5}) << QSize(2, 2) << QSize(2, 2);
    // Strings of 2 to 255 pixels fill the frame; after a clear, codes that build on the longest,
    // left from before it, stand for thousands more.
    QVector<int> stale{256, 0};
    for (int code = 258; code < 512; ++code)
        stale << code;
    stale << 256 << 511;
    for (int code = 258; code < 288; ++code)
        stale << code;
    QTest::newRow("gif codes building on strings from before a clear")
            << gifCodes(QSize(240, 136), 8, stale << 257) << QSize(240, 136) << QSize();
    // The decoder runs through a frame's codes wherever it lies, and clips it to the screen.
    QTest::newRow("gif frame beyond its screen")
            << gif(QSize(100, 50), QSize(10, 10), red, QPoint(2000, 0)) << QSize(100, 50)
            << QSize(100, 50);
    QTest::newRow("gif frame larger than its screen")
            << gif(QSize(10, 10), QSize(20, 20), red) << QSize(20, 20) << QSize(10, 10);
    QTest::newRow("gif frame wider than the screen can show")
            << gif(QSize(10, 10), QSize(2000, 1), red) << QSize(2000, 10) << QSize();

    QTest::newRow("icon") << saved(small, "ICO") << small << small;
    // The directory lists 256 as 0: the bitmap's own header tells.
    QTest::newRow("icon of 256") << saved(QSize(256, 256), "ICO") << QSize(256, 256)
                                 << QSize(256, 256);
    QTest::newRow("icon around a small png")
            << icon(small, png(QSize(40, 30), true)) << QSize(40, 30) << QSize(40, 30);
    // Sixty bytes that the directory calls 16 × 16 would take 1.6 GB to decode.
    QTest::newRow("icon around a huge png")
            << icon(small, png(QSize(20000, 20000), false)) << QSize(20000, 20000) << QSize();
    QTest::newRow("icon around a wide png")
            << icon(small, png(QSize(20000, 2), true)) << QSize(20000, 2) << QSize();
    // The first entry is what a still picture shows; a movie shows them all.
    QTest::newRow("icon whose second entry is huge")
            << icon(small, QByteArrayList{png(small, true), png(QSize(20000, 20000), false)})
            << QSize(20000, 20000) << QSize();
    QTest::newRow("icon whose second entry inflates beyond its rows")
            << icon(small, QByteArrayList{png(small, true), pngInflatingTo(small, 16 << 20)})
            << small << QSize();
    // Each entry keeps to its rows, but together they inflate to 80 MB.
    QTest::newRow("icon whose entries inflate to more in all")
            << icon(small, QVector<QByteArray>(100, png(QSize(1024, 768), true)).toList())
            << QSize(1024, 768) << QSize();
    QTest::newRow("icon whose entry lies past its end")
            << icon(small, QByteArray()) << QSize() << QSize();
    QTest::newRow("format not measured") << UnmeasuredHandler::Magic << QSize() << QSize();
}

void TestBoundedPicture::measuredBeforeDecoding()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, declared);
    QFETCH(QSize, shown);

    decoderMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const QSize measured = BoundedPicture::declaredSize(data);
    const bool fits = BoundedPicture::fits(data, Largest);
    const QImage picture = BoundedPicture::read(data, Largest);
    qInstallMessageHandler(previous);
    QCOMPARE(measured, declared);
    QCOMPARE(fits, shown.isValid());
    QCOMPARE(picture.isNull() ? QSize() : picture.size(), shown);
    // Nothing left out reaches a decoder, not even to be asked its size.
    if (!fits)
        QCOMPARE(decoderMessages, QStringList());
}

void TestBoundedPicture::encodedGifsShowTheirPixels_data()
{
    QTest::addColumn<QImage>("picture");

    QTest::newRow("stripes") << PictureFixtures::stripes(QSize(37, 11));
    // Noise of 256 colours fills the dictionary over and over, its codes at their widest.
    QTest::newRow("noise") << PictureFixtures::noise(QSize(400, 300));
}

// A GIF as encoders write it, its strings as long as the pictures make them, shows whole.
void TestBoundedPicture::encodedGifsShowTheirPixels()
{
    QFETCH(QImage, picture);
    const QImage shown = BoundedPicture::read(PictureFixtures::gifEncoded(picture), Largest);
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), picture);
}

void TestBoundedPicture::cutShortMeasuredWithin_data()
{
    using namespace PictureFixtures;
    QTest::addColumn<QByteArray>("data");
    const QSize small(16, 16);
    QTest::newRow("gif") << gifEncoded(stripes(QSize(37, 11)));
    QTest::newRow("gif of growing strings") << gifGrowingStrings(1);
    QTest::newRow("png") << pngWithCompressedChunk("iTXt", 100);
    QTest::newRow("interlaced png") << pngInflatingTo(QSize(13, 7), 105, true);
    QTest::newRow("progressive jpeg") << saved(stripes(QSize(37, 11)), "JPEG", true);
    QTest::newRow("icon") << icon(small, QByteArrayList{png(small, true), saved(small, "PNG")});
    QTest::newRow("top-down bmp") << bitmapTopDown(QSize(16, 11));
}

// A file cut short anywhere is measured from what it holds, never from past its end: the
// sanitizers' build sees every read beyond it.
void TestBoundedPicture::cutShortMeasuredWithin()
{
    QFETCH(QByteArray, data);
    for (int length = 0; length <= data.size(); ++length) {
        const QByteArray part = data.left(length);
        const QSize declared = BoundedPicture::declaredSize(part);
        if (BoundedPicture::fits(part, Largest))
            QVERIFY2(declared.isValid(), qPrintable(QString::number(length)));
    }
}

QTEST_MAIN(TestBoundedPicture)
#include "tst_boundedpicture.moc"
