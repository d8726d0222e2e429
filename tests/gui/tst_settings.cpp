#include <memory>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QNetworkProxy>
#include <functional>
#include <QLocale>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "core/storedsecrets.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "recordingdesktopservices.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

QVariantMap storedValues()
{
    QVariantMap values;
    for (const QString &key : store()->allKeys())
        values.insert(key, store()->value(key));
    return values;
}

} // namespace

// The dialog's frame: six pages in list and stack order, no key written and no signal sent
// while it opens, and a re-translation that keeps the page shown.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void openingWritesNothing_data();
    void openingWritesNothing();
    void pageListSwitchesPages();
    void retranslationKeepsThePage();
    void connectionPageWritesThrough_data();
    void connectionPageWritesThrough();
    void proxyFollowsEveryKeystroke();
    void closeDuringAWaitWaitsForItsEnd_data();
    void closeDuringAWaitWaitsForItsEnd();

private:
    RecordingDesktopServices m_desktop;
};

void TestSettings::initTestCase()
{
    Tools::instance()->installTranslators();
}

void TestSettings::cleanup()
{
    Tools::instance()->loadTranslations(QLocale::English, QString());
    store()->clear();
}

void TestSettings::openingWritesNothing_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::newRow("empty store") << QVariantMap();
    QTest::newRow("values set") << QVariantMap{{"Main/StartMinimized", true},
                                               {"Connection/DownloadSpeedLimit", 50},
                                               {"Shutdown/DownloadShutdownAction", 3}};
    QTest::newRow("appearance set")
            << QVariantMap{{"Main/ApplicationTheme", "Windows"},
                           {"Main/ModifyPalette", true},
                           {"Main/PaletteModifier", 70},
                           {"Appearance/SystemListItems", false},
                           {"Appearance/SystemProgressBar", true},
                           {"Appearance/TransparentStatusBar", true},
                           {"Appearance/TransparentMainWindow", false},
                           {"Appearance/SmallMenuIcons", false},
                           {"Appearance/DraggableSmallMenu", true},
                           {"Appearance/DownloadChartNearTabs", false},
                           {"Appearance/UploadChartNearTabs", false},
                           {"Appearance/BigMenuIcons", true},
                           {"Appearance/SystemTabs", true},
                           {"Appearance/TabRoundness", 600},
                           {"Appearance/SpeedChartHeight", 200},
                           {"Appearance/CustomChartStyles", QStringList{"grid-background: red;"}},
                           {"Appearance/DownloadChartStyle", 13},
                           {"Appearance/UploadChartStyle", 40},
                           {"Main/Language", "pl_PL"}};
}

void TestSettings::openingWritesNothing()
{
    QFETCH(QVariantMap, stored);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        store()->setValue(it.key(), it.value());
    const QVariantMap before = storedValues();
    const QString style = QApplication::style()->objectName();
    const QPalette palette = QApplication::palette();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });

    Settings dialog(nullptr, false);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < dialog.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = dialog.metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal
            && method.enclosingMetaObject() == &Settings::staticMetaObject)
            spies.emplace_back(new QSignalSpy(&dialog, method));
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.filter("No matching signal").isEmpty(), qPrintable(warnings.join('\n')));
    QCOMPARE(int(spies.size()), 7);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();

    QVERIFY(dialog.isReady());
    QCoreApplication::processEvents();
    QCOMPARE(storedValues(), before);
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(QApplication::style()->objectName(), style);
    QCOMPARE(QApplication::palette(), palette);
}

void TestSettings::pageListSwitchesPages()
{
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    QCOMPARE(dialog.windowType(), Qt::Window);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!dialog.testAttribute(Qt::WA_QuitOnClose));
    const QStringList texts
            = {"General", "Connection", "Notifications", "Appearance", "Feeds", "Shutdown"};
    const QList<QWidget *> pages
            = {form.page_2, form.page_3, form.page_4, form.page_7, form.page_6, form.page_5};
    QCOMPARE(form.listWidget->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(form.listWidget->item(i)->text(), texts.at(i));
        QCOMPARE(form.stackedWidget->widget(i), pages.at(i));
    }
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_2);
    form.listWidget->setCurrentRow(5);
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_5);
    form.listWidget->clearSelection();
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_5);
}

void TestSettings::retranslationKeepsThePage()
{
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    form.listWidget->setCurrentRow(2);
    Tools::instance()->loadTranslations(QLocale::Polish, QString());
    dialog.retranslate();
    QVERIFY(dialog.isReady());
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_4);
    QVERIFY(form.listWidget->selectedItems().isEmpty());
    QCOMPARE(form.listWidget->item(0)->text(), QString("Ogólne"));
    QCOMPARE(dialog.windowTitle(), QString("Ustawienia"));
}

void TestSettings::closeDuringAWaitWaitsForItsEnd_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close") << false;
    QTest::newRow("Escape") << true;
}

// A slot's local event loop runs the deferred delete that a close posts inside it; held back,
// the close comes once the slot is done with the dialog.
void TestSettings::closeDuringAWaitWaitsForItsEnd()
{
    QFETCH(bool, escape);
    QPointer<Settings> dialog = new Settings(nullptr, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->beginWait();
    QEventLoop wait;
    QTimer::singleShot(0, dialog, [&] {
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QTimer::singleShot(0, &wait, &QEventLoop::quit);
    });
    wait.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(dialog && dialog->isVisible(), "the dialog outlives the wait");

    dialog->endWait();
    QTRY_VERIFY(dialog.isNull());
}

using Action = std::function<void(const Ui::SettingsClass &)>;
Q_DECLARE_METATYPE(Action)

void TestSettings::connectionPageWritesThrough_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("signal");
    const QString dlLimit = "Connection/DownloadSpeedLimit";
    const auto limit = [](int value) {
        return Action([value](const Ui::SettingsClass &f) { f.dlSpeedLimit->setValue(value); });
    };
    QTest::newRow("limit 5") << QVariantMap{{dlLimit, 50}} << limit(5) << dlLimit << QVariant(50)
                             << "";
    QTest::newRow("limit 10") << QVariantMap() << limit(10) << dlLimit << QVariant() << "";
    QTest::newRow("limit 11") << QVariantMap() << limit(11) << dlLimit << QVariant(11)
                              << "updateMainStatusBar";
    QTest::newRow("limit 0") << QVariantMap{{dlLimit, 50}} << limit(0) << dlLimit << QVariant(0)
                             << "updateMainStatusBar";
    QTest::newRow("upload limit") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.ulSpeedLimit->setValue(200);
    }) << "Connection/UploadSpeedLimit"
                                  << QVariant(200) << "updateMainStatusBar";
    QTest::newRow("unlisted port kept")
            << QVariantMap{{"Connection/FSPort", 12345}}
            << Action([](const Ui::SettingsClass &f) { QCOMPARE(f.fsport->currentIndex(), -1); })
            << "Connection/FSPort" << QVariant(12345) << "";
    QTest::newRow("port chosen") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.fsport->setCurrentText("8080");
    }) << "Connection/FSPort" << QVariant(8080)
                                 << "";
    QTest::newRow("login port chosen")
            << QVariantMap()
            << Action([](const Ui::SettingsClass &f) { f.lsport->setCurrentText("5075"); })
            << "Connection/LSPort" << QVariant(5075) << "";
    QTest::newRow("title speeds") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.titleSpeedInfo->setChecked(false);
    }) << "Connection/TitleSpeedInfo"
                                  << QVariant(false) << "";
    const auto toggleDl = Action([](const Ui::SettingsClass &f) { f.showDlGraph->toggle(); });
    const QString showDl = "Connection/DisplayDownloadSpeedChart";
    QTest::newRow("download chart off")
            << QVariantMap() << toggleDl << showDl << QVariant(false) << "hideDlGraph";
    QTest::newRow("download chart on, downloads tab") << QVariantMap{{showDl, false}} << toggleDl
                                                      << showDl << QVariant(true) << "showDlGraph";
    QTest::newRow("download chart on, uploads tab")
            << QVariantMap{{showDl, false}, {"Main/ActiveTab", 1}} << toggleDl << showDl
            << QVariant(true) << "";
    QTest::newRow("download chart on, uploads tab, always visible")
            << QVariantMap{{showDl, false},
                           {"Main/ActiveTab", 1},
                           {"Connection/DownloadSpeedChartAlwaysVisible", true}}
            << toggleDl << showDl << QVariant(true) << "showDlGraph";
    const QString showUl = "Connection/DisplayUploadSpeedChart";
    const auto toggleUl = Action([](const Ui::SettingsClass &f) { f.showUlGraph->toggle(); });
    QTest::newRow("upload chart on, downloads tab")
            << QVariantMap{{showUl, false}} << toggleUl << showUl << QVariant(true) << "";
    QTest::newRow("upload chart on, uploads tab")
            << QVariantMap{{showUl, false}, {"Main/ActiveTab", 1}} << toggleUl << showUl
            << QVariant(true) << "showUlGraph";
    QTest::newRow("upload always visible off on downloads tab")
            << QVariantMap{{"Connection/UploadSpeedChartAlwaysVisible", true}}
            << Action([](const Ui::SettingsClass &f) {
                   f.UploadSpeedChartAlwaysVisible->setChecked(false);
               })
            << "Connection/UploadSpeedChartAlwaysVisible" << QVariant(false) << "";
}

void TestSettings::connectionPageWritesThrough()
{
    QFETCH(QVariantMap, stored);
    QFETCH(Action, action);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(QString, signal);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        store()->setValue(it.key(), it.value());
    Settings dialog(nullptr, false);
    QSignalSpy dlShow(&dialog, &Settings::showDlGraph), dlHide(&dialog, &Settings::hideDlGraph),
            ulShow(&dialog, &Settings::showUlGraph), ulHide(&dialog, &Settings::hideUlGraph),
            status(&dialog, &Settings::updateMainStatusBar);
    action(dialog.form());
    QCOMPARE(store()->value(key), expected);
    const QList<QPair<QString, QSignalSpy *>> spies = {{"showDlGraph", &dlShow},
                                                       {"hideDlGraph", &dlHide},
                                                       {"showUlGraph", &ulShow},
                                                       {"hideUlGraph", &ulHide},
                                                       {"updateMainStatusBar", &status}};
    for (const auto &spy : spies)
        QCOMPARE(spy.second->count(), spy.first == signal ? 1 : 0);
}

void TestSettings::proxyFollowsEveryKeystroke()
{
    store()->setValue("Connection/Proxy/Type", 1);
    store()->setValue("Connection/Proxy/Auth", true);
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    QVERIFY2(!form.proxyLogin->isEnabled(), "credentials need the group checked too");
    form.proxyGroupBox->setChecked(true);
    QVERIFY(!form.proxyLogin->isEnabled());
    form.proxyAuth->setChecked(false);
    form.proxyAuth->setChecked(true);
    QVERIFY(form.proxyPass->isEnabled());
    form.proxyPort->setValue(3128);
    form.proxyLogin->setText("user");
    QTest::keyClicks(form.proxyPass, "Pr0xyPw");
    QTest::keyClick(form.proxyHost, Qt::Key_H);
    const QVariantMap expected{{"Connection/Proxy/Enabled", true},
                               {"Connection/Proxy/Type", 1},
                               {"Connection/Proxy/Host", "h"},
                               {"Connection/Proxy/Port", 3128},
                               {"Connection/Proxy/Auth", true},
                               {"Connection/Proxy/Username", "user"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(store()->value(it.key()).toString(), it.value().toString());
    QCOMPARE(StoredSecrets::read(store(), "Connection/Proxy/Password"), QString("Pr0xyPw"));
    store()->sync();
    QFile file(store()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(!file.readAll().contains("Pr0xyPw"), "the password is sealed");
    QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(proxy.hostName(), QString("h"));
    QCOMPARE(proxy.port(), quint16(3128));
    QCOMPARE(proxy.password(), QString("Pr0xyPw"));

    const QVariantMap before = storedValues();
    Tools::instance()->loadTranslations(QLocale::Polish, QString());
    dialog.retranslate();
    QCOMPARE(form.proxyType->currentIndex(), 1);
    QCOMPARE(form.dlSpeedLimit->specialValueText(), QString("wyłączony"));
    QCOMPARE(storedValues(), before);

    form.proxyGroupBox->setChecked(false);
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
