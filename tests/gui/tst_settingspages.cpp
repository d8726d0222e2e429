/*
 * Checks that three pages of the settings window store a changed input under its key, and that
 * they do so only after setReady(true). Each data row supplies small functions and a key: which
 * page to take, how to change one input, where its value is stored and how to read it from the
 * form. The test function makes the same change twice, before and after the page is ready, and
 * looks at the store and the signal count each time. The rows share one settings store, so it is
 * emptied after each of them.
 */
#include <functional>

#include <QCheckBox>
#include <QDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "dialogs/settingsconnectionpage.h"
#include "dialogs/settingsnotificationspage.h"
#include "dialogs/settingsshutdownpage.h"
#include "recordingdesktopservices.h"
#include "ui_settings.h"

using FormAction = std::function<void(const Ui::SettingsClass &)>;
using FormValue = std::function<QVariant(const Ui::SettingsClass &)>;
using PageOf = std::function<SettingsPage *(const Ui::SettingsClass &)>;
// Lets the test table hold these function types in its columns and QFETCH read them back.
Q_DECLARE_METATYPE(FormAction)
Q_DECLARE_METATYPE(FormValue)
Q_DECLARE_METATYPE(PageOf)

// A page of the settings window works on the form alone, with no dialog around it: it stores
// its own keys and tells through its own signals, and only once it is let write.
class TestSettingsPages : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void pageStoresItsKeyOnceReady_data();
    void pageStoresItsKeyOnceReady();

private:
    RecordingDesktopServices m_desktop;
};

void TestSettingsPages::cleanup()
{
    Tools::store()->clear();
}

void TestSettingsPages::pageStoresItsKeyOnceReady_data()
{
    QTest::addColumn<PageOf>("pageOf");
    QTest::addColumn<FormAction>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<FormValue>("shown");
    // The signal the change sends, empty for none.
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("shutdown") << PageOf([](const Ui::SettingsClass &form) {
        return form.page_5;
    }) << FormAction([](const Ui::SettingsClass &form) { form.downloadShutownCheckbox->toggle(); })
                              << Key::ShutdownDownloadShutdownEnabled
                              << FormValue([](const Ui::SettingsClass &form) {
                                     return QVariant(form.downloadShutownCheckbox->isChecked());
                                 })
                              << QByteArray(SIGNAL(updateMainStatusBar()));
    QTest::newRow("connection") << PageOf([](const Ui::SettingsClass &form) {
        return form.page_3;
    }) << FormAction([](const Ui::SettingsClass &form) {
        // Relative to the current value, so both changes really alter the box: from 0 it would go
        // to 100 and then to 200.
        form.dlSpeedLimit->setValue(form.dlSpeedLimit->value() + 100);
    }) << Key::ConnectionDownloadSpeedLimit
                                << FormValue([](const Ui::SettingsClass &form) {
                                       return QVariant(form.dlSpeedLimit->value());
                                   })
                                << QByteArray(SIGNAL(updateMainStatusBar()));
    QTest::newRow("notifications")
            << PageOf([](const Ui::SettingsClass &form) { return form.page_4; })
            << FormAction([](const Ui::SettingsClass &form) { form.notifyDownloaded->toggle(); })
            << Key::NotifyDownloaded << FormValue([](const Ui::SettingsClass &form) {
                   return QVariant(form.notifyDownloaded->isChecked());
               })
            << QByteArray();
}

void TestSettingsPages::pageStoresItsKeyOnceReady()
{
    QFETCH(PageOf, pageOf);
    QFETCH(FormAction, change);
    QFETCH(QString, key);
    QFETCH(FormValue, shown);
    QFETCH(QByteArray, signal);
    QDialog host;
    // The form holds plain pointers; the widgets belong to host, which is declared first and so
    // outlives both the form and the spy.
    Ui::SettingsClass form;
    form.setupUi(&host);
    SettingsPage *page = pageOf(form);
    page->setUp(&form);
    std::unique_ptr<QSignalSpy> spy;
    if (!signal.isEmpty())
        spy = std::make_unique<QSignalSpy>(page, signal.constData());

    change(form);
    QVERIFY(!Tools::store()->contains(key));
    QCOMPARE(spy ? spy->count() : 0, 0);

    page->setReady(true);
    change(form);
    // Compared with the form and not with a constant, since a checkbox toggled twice is back where
    // it began. A page that stored nothing still fails, as an absent key gives an invalid value.
    QCOMPARE(Tools::store()->value(key), shown(form));
    QCOMPARE(spy ? spy->count() : 0, spy ? 1 : 0);
}

QTEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
