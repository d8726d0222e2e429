#include <QtTest>

#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QStandardPaths>
#include <memory>

#include "app/adscontroller.h"
#include "app/adspopup.h"
#include "app/adwidget.h"
#include "core/adsrecord.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "sharedstate.h"
#include "unusedaddress.h"

namespace {

// Each advertisement's picture has a colour of its own.
QColor colourOf(quint16 id)
{
    return QColor(id * 20, 80, 40);
}

// A picture advertisement whose file is already in the cache, so that nothing is fetched.
AdInfo cachedPicture(quint16 id)
{
    AdInfo ad;
    ad.id = id;
    ad.kind = AdKind::Image;
    ad.url = QStringLiteral("http://ads.invalid/%1.png").arg(id);
    const QString path = AdWidget::cachePath(ad.url);
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(colourOf(id));
    picture.save(path);
    return ad;
}

} // namespace

// The advertisement pop-up and its timer on a bare main window, for a free account.
class TestAdsController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timerLeavesOpenPopUp_data();
    void timerLeavesOpenPopUp();

private:
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
};

void TestAdsController::init()
{
    resetSharedState();
    Tools::store()->clear();
    UnusedAddress::pointAtNoService(Tools::store());
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    sessionRecord.accountFlags = 0;
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
}

void TestAdsController::cleanup()
{
    adsRecord = AdsRecord();
    m_messages.reset();
    m_desktop.reset();
}

void TestAdsController::timerLeavesOpenPopUp_data()
{
    QTest::addColumn<bool>("closed");

    QTest::newRow("open pop-up keeps its advertisement") << false;
    QTest::newRow("closed pop-up comes back with the one it shows") << true;
}

// A relogin can bring another pop-up advertisement while the timer runs on. The pop-up's
// contents are built once, so the one it shows stays, and so does where a click leads: the new
// one's page under the old picture would send the user to the other advertiser.
void TestAdsController::timerLeavesOpenPopUp()
{
    QFETCH(bool, closed);

    adsRecord.popUp = cachedPicture(8);
    adsRecord.popUpInterval = 15;
    adsRecord.popUpAtOnce = true;
    QMainWindow window;
    AdsController ads(&window);
    ads.prepare();
    QTRY_VERIFY(ads.popUp() && ads.popUp()->isVisible());

    adsRecord.popUp = cachedPicture(9);
    if (closed)
        ads.popUp()->close();
    QVERIFY(QMetaObject::invokeMethod(ads.timer(), "timeout"));
    QTRY_VERIFY(ads.popUp()->isVisible());
    AdWidget *shown = ads.popUp()->adWidget();
    const QImage picture = shown->grab().toImage();
    QTest::mouseClick(shown, Qt::LeftButton);
    const QList<QUrl> clicked = m_desktop->urls;
    ads.remove();

    QCOMPARE(picture.pixelColor(picture.rect().center()), colourOf(8));

    QCOMPARE(clicked,
             QList<QUrl>{QUrl(
                     QStringLiteral("http://%1/click.php?id=%2").arg(Tools::webHost()).arg(8))});
}

QTEST_MAIN(TestAdsController)
#include "tst_adscontroller.moc"
