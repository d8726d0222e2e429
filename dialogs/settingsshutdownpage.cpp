/*
 * Handles two like rows of widgets, one for downloads and one for uploads, through shared code
 * that a flag steers. Each named slot passes its flag to a common handler, which looks up the row,
 * updates the widgets, and, once the page is ready, stores the value and signals the status bar.
 * Switching a row or changing its file count also restarts the global count of finished files.
 */
#include "dialogs/settingsshutdownpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>

#include "core/settingskeys.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "ui_settings.h"

namespace {

struct ShutdownRow
{
    QCheckBox *enabled;
    QSpinBox *files;
    QComboBox *action;
    QString enabledKey;
    QString filesKey;
    QString actionKey;
    // A reference to the global counter, so assigning through even a const row resets the count
    // itself.
    int &finished;
};

ShutdownRow shutdownRow(const Ui::SettingsClass &ui, bool upload)
{
    if (upload)
        return {ui.uploadShutdownCheckbox,
                ui.uploadShutdownFiles,
                ui.uploadShutdownAction,
                Key::ShutdownUploadShutdownEnabled,
                Key::ShutdownUploadShutdownFiles,
                Key::ShutdownUploadShutdownAction,
                finishedUploadCount};
    return {ui.downloadShutownCheckbox,
            ui.downloadShutdownFiles,
            ui.downloadShutdownAction,
            Key::ShutdownDownloadShutdownEnabled,
            Key::ShutdownDownloadShutdownFiles,
            Key::ShutdownDownloadShutdownAction,
            finishedDownloadCount};
}

} // namespace

void SettingsShutdownPage::load()
{
    for (const bool upload : {false, true}) {
        const ShutdownRow row = shutdownRow(ui(), upload);
        row.enabled->setChecked(Tools::store()->value(row.enabledKey, false).toBool());
        row.files->setValue(Tools::store()->value(row.filesKey, 0).toInt());
        row.action->setCurrentIndex(Tools::store()->value(row.actionKey, 0).toInt());
    }
    // Called directly because setChecked() emits nothing when the box already has that state, as
    // with a stored false on an unchecked box. The fields would then not be disabled. The argument
    // is ignored.
    on_downloadShutownCheckbox_stateChanged(0);
    on_uploadShutdownCheckbox_stateChanged(0);
}

// The action is stored along with the switch, so its key matches the shown choice even if the user
// never touched it.
void SettingsShutdownPage::shutdownSwitched(bool upload)
{
    const ShutdownRow row = shutdownRow(ui(), upload);
    row.files->setEnabled(row.enabled->isChecked());
    row.action->setEnabled(row.enabled->isChecked());
    if (!isReady())
        return;
    Tools::store()->setValue(row.enabledKey, row.enabled->isChecked());
    Tools::store()->setValue(row.actionKey, row.action->currentIndex());
    row.finished = 0;
    emit updateMainStatusBar();
}

void SettingsShutdownPage::shutdownCountChanged(bool upload, int value)
{
    const ShutdownRow row = shutdownRow(ui(), upload);
    // The suffix follows the number, 1 giving "file" and 2 "files". At 0 it is left alone, because
    // retranslate() sets "all files" as the text for the spin box's minimum.
    if (value > 0)
        row.files->setSuffix(value == 1 ? tr("file") : tr("files"));
    if (!isReady())
        return;
    Tools::store()->setValue(row.filesKey, value);
    row.finished = 0;
    emit updateMainStatusBar();
}

// Only the action changes: the files counted so far still count.
void SettingsShutdownPage::shutdownActionChanged(bool upload, int index)
{
    if (!isReady())
        return;
    Tools::store()->setValue(shutdownRow(ui(), upload).actionKey, index);
    emit updateMainStatusBar();
}

void SettingsShutdownPage::on_downloadShutownCheckbox_stateChanged(int)
{
    shutdownSwitched(false);
}

void SettingsShutdownPage::on_uploadShutdownCheckbox_stateChanged(int)
{
    shutdownSwitched(true);
}

void SettingsShutdownPage::on_downloadShutdownFiles_valueChanged(int value)
{
    shutdownCountChanged(false, value);
}

void SettingsShutdownPage::on_uploadShutdownFiles_valueChanged(int value)
{
    shutdownCountChanged(true, value);
}

void SettingsShutdownPage::on_downloadShutdownAction_currentIndexChanged(int index)
{
    shutdownActionChanged(false, index);
}

void SettingsShutdownPage::on_uploadShutdownAction_currentIndexChanged(int index)
{
    shutdownActionChanged(true, index);
}

void SettingsShutdownPage::retranslate()
{
    for (QSpinBox *files : {ui().downloadShutdownFiles, ui().uploadShutdownFiles})
        files->setSpecialValueText(tr("all files"));
}
