/*
 * Checks the splash screen's starting state, the percentage text it builds from byte counts, and
 * how the status line looks once drawn. The last check grabs the shown window, compares it pixel
 * by pixel with the bare picture and takes the differing pixels as the text. The colour helpers
 * then measure how well white reads on the picture beneath that text. Each test builds its own
 * SplashScreen, so the order of the tests does not matter.
 */
#include <cmath>

#include <QtTest>

#include "dialogs/splashscreen.h"
#include "recordingdesktopservices.h"

namespace {

// 147 is the first row the text must not touch. The check further down wants its last row within
// 141 to 146 and its first at 131 or below.
constexpr int TextBottom = 170 - 23;

// Relative luminance as the web accessibility guidelines define it, from 0 for black to 1 for
// white; each channel is made linear before it is weighted.
double luminance(QColor color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
            + 0.0722 * channel(color.blueF());
}

// How far white stands out from the colour, 1 (none) to 21.
double contrastWithWhite(QColor color)
{
    // White itself gives 1.05 / 1.05 = 1, black 1.05 / 0.05 = 21.
    return 1.05 / (luminance(color) + 0.05);
}

bool isWhite(QRgb pixel)
{
    return pixel == qRgb(255, 255, 255);
}

} // namespace

class TestSplashScreen : public QObject
{
    Q_OBJECT

private slots:
    void startsWithLoading();
    void downloadPercentage_data();
    void downloadPercentage();
    void statusLineIsReadableAboveTheBottom();

private:
    RecordingDesktopServices m_desktop;
};

void TestSplashScreen::startsWithLoading()
{
    SplashScreen splash(nullptr);
    QCOMPARE(splash.message(), QStringLiteral("Loading"));
    QCOMPARE(splash.size(), QSize(296, 170));
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!splash.isVisible());
}

void TestSplashScreen::downloadPercentage_data()
{
    QTest::addColumn<qlonglong>("received");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<QString>("percent");
    QTest::newRow("half") << 512LL << 1024LL << "50";
    // 1023 * 100 / 1024 is 99.9, which must show as 99: 100 may not appear before the end.
    QTest::newRow("truncated") << 1023LL << 1024LL << "99";
    // A total of 0 or less counts as 1, so 3 bytes give 300 and there is no division by zero.
    QTest::newRow("total 0") << 3LL << 0LL << "300";
    QTest::newRow("total -1") << 3LL << -1LL << "300";
    QTest::newRow("beyond 32 bits") << (1LL << 40) << (1LL << 41) << "50";
}

void TestSplashScreen::downloadPercentage()
{
    QFETCH(qlonglong, received);
    QFETCH(qlonglong, total);
    QFETCH(QString, percent);
    SplashScreen splash(nullptr);
    splash.downloadingUpdate(received, total);
    QCOMPARE(splash.message(), QStringLiteral("Downloading update - %1%").arg(percent));
    // The 32-bit variant is tried where the total fits an int, which leaves out the row with 2^41.
    // The message is emptied first, so that the text of the call above cannot pass for its result.
    if (total < INT_MAX) {
        splash.setMessage(QString());
        splash.downloadingUpdate32(int(received), int(total));
        QCOMPARE(splash.message(), QStringLiteral("Downloading update - %1%").arg(percent));
    }
}

// The picture fills the window, and the white line rests centred 23 px above the bottom on a
// background that white text stands out from.
void TestSplashScreen::statusLineIsReadableAboveTheBottom()
{
    SplashScreen splash(nullptr);
    splash.setMessage(QStringLiteral("Downloading update - 100%"));
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    const QImage shot = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Saved ahead of the checks, so the image is there to look at when one of them fails.
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/splash.png"));
    const QImage picture
            = QImage(QStringLiteral(":/Kavro/splash")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), picture.size());
    QCOMPARE(shot.pixel(5, 5), picture.pixel(5, 5));

    bool white = false;
    // The bounds start inside out, so the first differing pixel sets all four.
    int top = shot.height(), bottom = -1, left = shot.width(), right = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == picture.pixel(x, y))
                continue;
            white = white || isWhite(shot.pixel(x, y));
            top = qMin(top, y);
            bottom = qMax(bottom, y);
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    QVERIFY2(white, "no white text");
    // Only the one line differs from the picture.
    QVERIFY2(top >= TextBottom - 16 && bottom < TextBottom && bottom >= TextBottom - 6,
             qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
    // In a window 296 px wide the middle is 148, so the middle of the text may lie from 145 to
    // 151.
    QVERIFY2(qAbs((left + right) / 2 - shot.width() / 2) <= 3,
             qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Measured on the bare picture and over the whole box around the text, since the
            // grabbed image has the letters themselves in it. A ratio of 4.5 allows the background
            // a luminance of about 0.18 at most.
            const double contrast = contrastWithWhite(QColor(picture.pixel(x, y)));
            QVERIFY2(contrast >= 4.5,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(contrast).arg(x).arg(y)));
        }
    }
}

QTEST_MAIN(TestSplashScreen)
#include "tst_splashscreen.moc"
