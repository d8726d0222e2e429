/*
 * Loads the pop-up settings into the form and stores each one as soon as its widget changes. Every
 * write depends on the page being ready, so the signals fired by loading leave the store
 * untouched. The defaults given while loading apply only to keys that are missing, and nothing
 * writes them back until the user changes a widget. The slots hold no state of their own: the
 * store and the widgets are all they work on.
 */
#include "dialogs/settingsnotificationspage.h"

#include <QCheckBox>
#include <QSettings>
#include <QSpinBox>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "ui_settings.h"

void SettingsNotificationsPage::load()
{
    ui().spinBox->setValue(Tools::store()->value(Key::NotifyStatusTime, 10).toInt());
    checkFromStore({{ui().notifyDownloaded, Key::NotifyDownloaded, true},
                    {ui().notifyUploaded, Key::NotifyUploaded, true},
                    {ui().checkBox_3, Key::NotifyNotifyOnMMB, true},
                    {ui().closeQITimer, Key::NotifyCloseTimer, true},
                    {ui().QIDraggable, Key::NotifyDraggable, false},
                    {ui().QICloseOnClick, Key::NotifyCloseOnClick, true},
                    {ui().quickInfoShowQueue, Key::NotifyIncludeQueue, false},
                    {ui().qiShowHovered, Key::NotifyShowWhenHovered, false}});
}

void SettingsNotificationsPage::on_notifyDownloaded_stateChanged(int)
{
    storeChecked(Key::NotifyDownloaded, ui().notifyDownloaded);
}

void SettingsNotificationsPage::on_notifyUploaded_stateChanged(int)
{
    storeChecked(Key::NotifyUploaded, ui().notifyUploaded);
}

void SettingsNotificationsPage::on_checkBox_3_stateChanged(int)
{
    storeChecked(Key::NotifyNotifyOnMMB, ui().checkBox_3);
}

// Qt::Unchecked is 0 and Qt::Checked is 2, so the comparison turns the state into the boolean that
// load() reads back.
void SettingsNotificationsPage::on_qiShowHovered_stateChanged(int state)
{
    if (isReady())
        Tools::store()->setValue(Key::NotifyShowWhenHovered, state != 0);
}

// Enabling the time field comes before and apart from the ready check, so it also follows the box
// when loading changes it. Only the write is held back.
void SettingsNotificationsPage::on_closeQITimer_stateChanged(int)
{
    ui().spinBox->setEnabled(ui().closeQITimer->isChecked());
    storeChecked(Key::NotifyCloseTimer, ui().closeQITimer);
}

void SettingsNotificationsPage::on_spinBox_valueChanged(int value)
{
    if (isReady())
        Tools::store()->setValue(Key::NotifyStatusTime, value);
}

void SettingsNotificationsPage::on_QIDraggable_stateChanged(int)
{
    storeChecked(Key::NotifyDraggable, ui().QIDraggable);
}

void SettingsNotificationsPage::on_QICloseOnClick_stateChanged(int)
{
    storeChecked(Key::NotifyCloseOnClick, ui().QICloseOnClick);
}

void SettingsNotificationsPage::on_quickInfoShowQueue_stateChanged(int state)
{
    if (isReady())
        Tools::store()->setValue(Key::NotifyIncludeQueue, state != 0);
}
