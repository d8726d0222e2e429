#pragma once

#include "app/statusbarcontroller.h"
#include "windowformfixture.h"

// The status bar on the window's own form in a bare main window, without the rest of the
// window: the task file loaded, shown on a page.
class StatusBarFixture
{
public:
    explicit StatusBarFixture(int page);

    QMainWindow &host() { return m_window.host(); }
    const Ui::KavroClass &form() const { return m_window.form(); }
    MyListWidget *list(int page) const { return m_window.list(page); }
    StatusBarController &bar() { return m_bar; }

private:
    WindowFormFixture m_window;
    StatusBarController m_bar;
};
