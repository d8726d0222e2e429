#pragma once

#include <QDialog>
#include <QVariantMap>

#include "ui_settings.h"

class SettingsPage;

// The settings dialog's form in a bare dialog, without the dialog around it. The form makes every
// page's widgets; a test sets up only the pages it tests, which load their keys and then write.
class SettingsPageFixture
{
public:
    SettingsPageFixture();
    SettingsPageFixture(const SettingsPageFixture &) = delete;
    SettingsPageFixture &operator=(const SettingsPageFixture &) = delete;

    QDialog &host() { return m_host; }
    const Ui::SettingsClass &form() const { return m_form; }
    // As the dialog's opening does it: loaded, its own texts applied, then let write.
    void setUp(SettingsPage *page);
    // Every key of the settings store with its value, to hold a test's end against its start.
    static QVariantMap storedValues();

private:
    QDialog m_host;
    Ui::SettingsClass m_form;
};
