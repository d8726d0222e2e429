#include "settingspagefixture.h"

#include "dialogs/settingspage.h"

SettingsPageFixture::SettingsPageFixture()
{
    m_form.setupUi(&m_host);
}

void SettingsPageFixture::setUp(SettingsPage *page)
{
    page->setUp(&m_form);
    page->retranslate();
    page->setReady(true);
}
