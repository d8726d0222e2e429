/*
 * Declares a settings page whose download and upload controls come in matching pairs of slots,
 * with private handlers that take an upload flag to tell the two directions apart.
 */
#pragma once

#include "dialogs/settingspage.h"

// The Shutdown page: what the computer does once a number of downloads or uploads finished.
class SettingsShutdownPage : public SettingsPage
{
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    void retranslate() override;

signals:
    void updateMainStatusBar();

protected:
    void load() override;

private slots:
    // The on_object_signal form is what Qt's connectSlotsByName matches, so a widget's object name
    // and its slot have to be renamed together.
    void on_downloadShutownCheckbox_stateChanged(int state);
    void on_uploadShutdownCheckbox_stateChanged(int state);
    void on_downloadShutdownFiles_valueChanged(int value);
    void on_uploadShutdownFiles_valueChanged(int value);
    void on_downloadShutdownAction_currentIndexChanged(int index);
    void on_uploadShutdownAction_currentIndexChanged(int index);

private:
    void shutdownSwitched(bool upload);
    void shutdownCountChanged(bool upload, int value);
    void shutdownActionChanged(bool upload, int index);
};
