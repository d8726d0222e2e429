/*
 * Loads the speed chart, speed limit, proxy and port settings into the form and writes changes
 * back to the store. Writes and signals wait for isReady(), so that filling the form does not
 * store its passing values, while enabled states are also updated during loading. Proxy edits go
 * through one method that stores the whole group and then applies it; chart and limit changes are
 * stored first and then signalled.
 */
#include "dialogs/settingsconnectionpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"
#include "ui_settings.h"

namespace {

// The texts are shown as they stand and turned into numbers for storing, so an entry has to be a
// plain decimal number.
const QStringList FileServerPorts = {"47624",
                                     "44949",
                                     "41119",
                                     "27030",
                                     "15003",
                                     "9922",
                                     "8553",
                                     "8080",
                                     "8000",
                                     "5075",
                                     "587",
                                     "465",
                                     "80"};
// The same order as the list above without 9922, 587, 465 and 80, so one port can have different
// indexes in the two boxes.
const QStringList LoginHostPorts
        = {"47624", "44949", "41119", "27030", "15003", "8553", "8080", "8000", "5075"};

// The port is looked up by its text, not by a stored index: 8080 is index 7 in the file server
// list and 6 in the login list. A port that is not listed gives -1 and leaves the box without a
// selection.
void selectPort(QComboBox *box, const QStringList &ports, const QString &key)
{
    // Filling an empty box selects its first entry and signals that; storePort() ignores it as
    // long as the page is not ready.
    box->addItems(ports);
    box->setCurrentIndex(ports.indexOf(QString::number(Tools::store()->value(key, 47624).toInt())));
}

} // namespace

void SettingsConnectionPage::load()
{
    ui().showDlGraph->setChecked(
            Tools::store()->value(Key::ConnectionDisplayDownloadSpeedChart, true).toBool());
    ui().showUlGraph->setChecked(
            Tools::store()->value(Key::ConnectionDisplayUploadSpeedChart, true).toBool());
    ui().DownloadSpeedChartAlwaysVisible->setChecked(
            Tools::store()->value(Key::ConnectionDownloadSpeedChartAlwaysVisible, false).toBool());
    ui().UploadSpeedChartAlwaysVisible->setChecked(
            Tools::store()->value(Key::ConnectionUploadSpeedChartAlwaysVisible, false).toBool());
    // The form checks both chart boxes, so loading may not have changed them.
    on_showDlGraph_stateChanged(ui().showDlGraph->checkState());
    on_showUlGraph_stateChanged(ui().showUlGraph->checkState());
    ui().titleSpeedInfo->setChecked(
            Tools::store()->value(Key::ConnectionTitleSpeedInfo, true).toBool());
    ui().dlSpeedLimit->setValue(
            Tools::store()->value(Key::ConnectionDownloadSpeedLimit, 0).toInt());
    ui().ulSpeedLimit->setValue(Tools::store()->value(Key::ConnectionUploadSpeedLimit, 0).toInt());
    fillProxy();
    selectPort(ui().fsport, FileServerPorts, Key::ConnectionFSPort);
    selectPort(ui().lsport, LoginHostPorts, Key::ConnectionLSPort);
}

void SettingsConnectionPage::fillProxy()
{
    ui().proxyGroupBox->setChecked(
            Tools::store()->value(Key::ConnectionProxyEnabled, false).toBool());
    ui().proxyType->setCurrentIndex(Tools::store()->value(Key::ConnectionProxyType, 0).toInt());
    ui().proxyHost->setText(Tools::store()->value(Key::ConnectionProxyHost).toString());
    ui().proxyPort->setValue(Tools::store()->value(Key::ConnectionProxyPort, 9050).toInt());
    ui().proxyAuth->setChecked(Tools::store()->value(Key::ConnectionProxyAuth, false).toBool());
    ui().proxyLogin->setText(Tools::store()->value(Key::ConnectionProxyUsername).toString());
    // The password is read through StoredSecrets, the counterpart of the write in setProxy(); both
    // sides have to use it for the value to match.
    ui().proxyPass->setText(StoredSecrets::read(Tools::store(), Key::ConnectionProxyPassword));
    // Connected after the fields are filled, so filling them does not run setProxy() at all.
    connect(ui().proxyGroupBox, &QGroupBox::toggled, this, &SettingsConnectionPage::setProxy);
    connect(ui().proxyType,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &SettingsConnectionPage::setProxy);
    connect(ui().proxyAuth, &QCheckBox::stateChanged, this, &SettingsConnectionPage::setProxy);
    connect(ui().proxyPort,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &SettingsConnectionPage::setProxy);
    for (QLineEdit *edit : {ui().proxyHost, ui().proxyLogin, ui().proxyPass})
        connect(edit, &QLineEdit::textChanged, this, &SettingsConnectionPage::setProxy);
    // Called by hand because setChecked() emits nothing when the stored state equals the form's,
    // and the login fields would then keep the form's enabled state.
    on_proxyAuth_stateChanged(ui().proxyAuth->checkState());
}

// Any single change stores all seven proxy values together. The line edits report each change of
// their text, so this runs with every character typed.
void SettingsConnectionPage::setProxy()
{
    if (!isReady())
        return;
    QSettings *settings = Tools::store();
    settings->setValue(Key::ConnectionProxyEnabled, ui().proxyGroupBox->isChecked());
    settings->setValue(Key::ConnectionProxyType, ui().proxyType->currentIndex());
    settings->setValue(Key::ConnectionProxyHost, ui().proxyHost->text());
    settings->setValue(Key::ConnectionProxyPort, ui().proxyPort->value());
    settings->setValue(Key::ConnectionProxyAuth, ui().proxyAuth->isChecked());
    settings->setValue(Key::ConnectionProxyUsername, ui().proxyLogin->text());
    StoredSecrets::write(settings, Key::ConnectionProxyPassword, ui().proxyPass->text());
    // Comes last, when the store holds the complete new set.
    Tools::instance()->applyProxy();
}

void SettingsConnectionPage::on_proxyAuth_stateChanged(int state)
{
    // The login fields need both the authentication box and the proxy group to be checked. Nothing
    // is stored here; the same box is also connected to setProxy() for that.
    const bool enabled = state != 0 && ui().proxyGroupBox->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(ui().proxyLogin),
                            static_cast<QWidget *>(ui().proxyPass),
                            static_cast<QWidget *>(ui().label_12),
                            static_cast<QWidget *>(ui().label_13)})
        widget->setEnabled(enabled);
}

void SettingsConnectionPage::storePort(const QString &key, const QString &text)
{
    // Stored as a number, which selectPort() turns back into text for its lookup.
    if (isReady())
        Tools::store()->setValue(key, text.toInt());
}

void SettingsConnectionPage::on_fsport_currentIndexChanged(const QString &text)
{
    storePort(Key::ConnectionFSPort, text);
}

void SettingsConnectionPage::on_lsport_currentIndexChanged(const QString &text)
{
    storePort(Key::ConnectionLSPort, text);
}

// Limits of 1 to 10 KB/s are neither stored nor announced.
void SettingsConnectionPage::storeSpeedLimit(const QString &key, int value)
{
    // A value of 7 returns here and leaves the former limit in the store, while 11 is stored. 0
    // has to pass, as it is how a limit is switched off.
    if (!isReady() || (value != 0 && value <= 10))
        return;
    Tools::store()->setValue(key, value);
    emit updateMainStatusBar();
}

void SettingsConnectionPage::on_dlSpeedLimit_valueChanged(int value)
{
    storeSpeedLimit(Key::ConnectionDownloadSpeedLimit, value);
}

void SettingsConnectionPage::on_ulSpeedLimit_valueChanged(int value)
{
    storeSpeedLimit(Key::ConnectionUploadSpeedLimit, value);
}

void SettingsConnectionPage::on_showDlGraph_stateChanged(int)
{
    // Ahead of the readiness check, since load() calls this slot to set the enabled state.
    ui().DownloadSpeedChartAlwaysVisible->setEnabled(ui().showDlGraph->isChecked());
    if (!isReady())
        return;
    Tools::store()->setValue(Key::ConnectionDisplayDownloadSpeedChart,
                             ui().showDlGraph->isChecked());
    chooseDownloadChart();
}

void SettingsConnectionPage::on_showUlGraph_stateChanged(int)
{
    ui().UploadSpeedChartAlwaysVisible->setEnabled(ui().showUlGraph->isChecked());
    if (!isReady())
        return;
    Tools::store()->setValue(Key::ConnectionDisplayUploadSpeedChart, ui().showUlGraph->isChecked());
    chooseUploadChart();
}

void SettingsConnectionPage::on_DownloadSpeedChartAlwaysVisible_stateChanged(int)
{
    if (!isReady())
        return;
    Tools::store()->setValue(Key::ConnectionDownloadSpeedChartAlwaysVisible,
                             ui().DownloadSpeedChartAlwaysVisible->isChecked());
    // Goes on through the slot of the main chart box, which picks the signal to send. The new
    // value must already be stored or checked by then, as that choice looks at this box.
    on_showDlGraph_stateChanged(ui().showDlGraph->checkState());
}

void SettingsConnectionPage::on_UploadSpeedChartAlwaysVisible_stateChanged(int)
{
    if (!isReady())
        return;
    Tools::store()->setValue(Key::ConnectionUploadSpeedChartAlwaysVisible,
                             ui().UploadSpeedChartAlwaysVisible->isChecked());
    on_showUlGraph_stateChanged(ui().showUlGraph->checkState());
}

// Hides the chart when its box is off, and shows it when tab 0 is active or the chart is to stay
// visible. With the box on, tab 1 active and the other box off, no signal goes out.
void SettingsConnectionPage::chooseDownloadChart()
{
    if (!ui().showDlGraph->isChecked())
        emit hideDlGraph();
    else if (Tools::store()->value(Key::MainActiveTab).toInt() == 0
             || ui().DownloadSpeedChartAlwaysVisible->isChecked())
        emit showDlGraph();
}

void SettingsConnectionPage::chooseUploadChart()
{
    // Mirrors the download case with tab 1. An active tab missing from the store reads as 0, so it
    // counts as the download side and not as this one.
    if (!ui().showUlGraph->isChecked())
        emit hideUlGraph();
    else if (Tools::store()->value(Key::MainActiveTab).toInt() == 1
             || ui().UploadSpeedChartAlwaysVisible->isChecked())
        emit showUlGraph();
}

void SettingsConnectionPage::on_titleSpeedInfo_stateChanged(int)
{
    if (isReady())
        Tools::store()->setValue(Key::ConnectionTitleSpeedInfo, ui().titleSpeedInfo->isChecked());
}

// The form refills the proxy types on a new language; the box shows the stored type again.
void SettingsConnectionPage::retranslate()
{
    ui().proxyType->setCurrentIndex(Tools::store()->value(Key::ConnectionProxyType, 0).toInt());
    for (QSpinBox *limit : {ui().dlSpeedLimit, ui().ulSpeedLimit}) {
        // A spin box shows this text in place of the number at its minimum. It is translated, so
        // it has to be set again for a new language.
        limit->setSpecialValueText(tr("disabled"));
        // One step up from 0 leads to 50, past the values of 1 to 10 that storeSpeedLimit()
        // ignores.
        limit->setSingleStep(50);
    }
}
