/*
 * Declares a page whose slots are found by name: each must keep the form on_widget_signal with the
 * form's object name, such as spinBox, or setUp() leaves it unconnected and its setting is no
 * longer stored.
 */
#pragma once

#include "dialogs/settingspage.h"

// The Notifications page: the pop-ups of finished transfers and of the transfer pop-up.
class SettingsNotificationsPage : public SettingsPage
{
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

protected:
    void load() override;

private slots:
    void on_notifyDownloaded_stateChanged(int state);
    void on_notifyUploaded_stateChanged(int state);
    void on_checkBox_3_stateChanged(int state);
    void on_qiShowHovered_stateChanged(int state);
    void on_closeQITimer_stateChanged(int state);
    void on_spinBox_valueChanged(int value);
    void on_QIDraggable_stateChanged(int state);
    void on_QICloseOnClick_stateChanged(int state);
    void on_quickInfoShowQueue_stateChanged(int state);
};
