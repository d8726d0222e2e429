/*
 * Builds the settings form once on a dialog it owns, connects single pages to it, and takes
 * snapshots of the settings store.
 */
#include "settingspagefixture.h"

#include <QSettings>

#include "core/tools.h"
#include "dialogs/settingspage.h"

SettingsPageFixture::SettingsPageFixture()
{
    m_form.setupUi(&m_host);
}

void SettingsPageFixture::setUp(SettingsPage *page)
{
    // The page needs the form before its texts can be applied; it is marked ready last.
    page->setUp(&m_form);
    page->retranslate();
    page->setReady(true);
}

QVariantMap SettingsPageFixture::storedValues()
{
    QSettings *store = Tools::instance()->settings();
    QVariantMap values;
    for (const QString &key : store->allKeys())
        values.insert(key, store->value(key));
    return values;
}
