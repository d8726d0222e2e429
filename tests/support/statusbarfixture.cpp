/*
 * Builds the status bar against the form, then opens the window before the first full update, so
 * that the update runs with the task file already loaded.
 */
#include "statusbarfixture.h"

StatusBarFixture::StatusBarFixture(int page)
    : m_window(page)
    , m_bar(&m_window.host(), m_window.form())
{
    host().addToolBar(Qt::BottomToolBarArea, m_bar.toolBar());
    m_bar.build();
    m_bar.retranslate();
    m_window.open();
    m_bar.update(FullUpdate, 0, 0);
}
