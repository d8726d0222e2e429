#include "widgets/boundedpicture.h"

#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QtTest>

#include "picturefixtures.h"

// Exported by the plugin's moc below, as a plugin library's are.
extern "C" Q_DECL_EXPORT QObject *qt_plugin_instance();
extern "C" Q_DECL_EXPORT const char *qt_plugin_query_metadata();

namespace {

const QSize Largest(1024, 768);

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
};

void TestBoundedPicture::initTestCase()
{
    qRegisterStaticPluginFunction({qt_plugin_instance, qt_plugin_query_metadata});
    QVERIFY(QImageReader::supportedImageFormats().contains("unmeasured"));
}

void TestBoundedPicture::measuredBeforeDecoding_data()
{
    using PictureFixtures::icon;
    using PictureFixtures::png;
    using PictureFixtures::saved;
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("png") << saved(QSize(100, 50), "PNG") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("icon") << saved(QSize(16, 16), "ICO") << QSize(16, 16) << QSize(16, 16);
    // The directory lists 256 as 0: the bitmap's own header tells.
    QTest::newRow("icon of 256") << saved(QSize(256, 256), "ICO") << QSize(256, 256)
                                 << QSize(256, 256);
    QTest::newRow("icon around a small png")
            << icon(QSize(16, 16), png(QSize(40, 30), true)) << QSize(40, 30) << QSize(40, 30);
    // Sixty bytes that the directory calls 16 × 16 would take 1.6 GB to decode.
    QTest::newRow("icon around a huge png") << icon(QSize(16, 16), png(QSize(20000, 20000), false))
                                            << QSize(20000, 20000) << QSize();
    QTest::newRow("icon around a wide png")
            << icon(QSize(16, 16), png(QSize(20000, 2), true)) << QSize(20000, 2) << QSize();
    QTest::newRow("icon whose entry lies past its end")
            << icon(QSize(16, 16), QByteArray()) << QSize() << QSize();
    QTest::newRow("format not measured") << UnmeasuredHandler::Magic << QSize() << QSize();
}

void TestBoundedPicture::measuredBeforeDecoding()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, declared);
    QFETCH(QSize, shown);

    QCOMPARE(BoundedPicture::declaredSize(data), declared);
    QCOMPARE(BoundedPicture::fits(data, Largest), shown.isValid());
    const QImage picture = BoundedPicture::read(data, Largest);
    QCOMPARE(picture.isNull() ? QSize() : picture.size(), shown);
}

QTEST_MAIN(TestBoundedPicture)
#include "tst_boundedpicture.moc"
