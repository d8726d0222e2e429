#pragma once

#include <QMainWindow>

#include "app/statusbarcontroller.h"
#include "ui_kavro.h"

// The status bar on the window's own form in a bare main window, without the rest of the
// window: its lists registered with the task collection, the task file loaded, shown on a page.
class StatusBarFixture
{
public:
    explicit StatusBarFixture(int page);
    // The tasks go before the lists that hold their rows, as in the window.
    ~StatusBarFixture();
    StatusBarFixture(const StatusBarFixture &) = delete;
    StatusBarFixture &operator=(const StatusBarFixture &) = delete;

    QMainWindow &host() { return m_host; }
    const Ui::KavroClass &form() const { return m_form; }
    StatusBarController &bar() { return m_bar; }

private:
    QMainWindow m_host;
    Ui::KavroClass m_form;
    StatusBarController m_bar;
};
