#pragma once

#include <QMainWindow>

#include "ui_kavro.h"

class MyListWidget;

// The main window's form in a bare main window, without the window's own class: its four lists
// registered with the task collection as the window registers them, on a page of its choice.
class WindowFormFixture
{
public:
    explicit WindowFormFixture(int page);
    // The tasks go before the lists that hold their rows, as in the window.
    ~WindowFormFixture();
    WindowFormFixture(const WindowFormFixture &) = delete;
    WindowFormFixture &operator=(const WindowFormFixture &) = delete;

    // Loads the task file into the lists and shows the form, as the window's start does.
    void open();

    QMainWindow &host() { return m_host; }
    const Ui::KavroClass &form() const { return m_form; }
    // The list of a page, in the order of the form's pages.
    MyListWidget *list(int page) const;

private:
    QMainWindow m_host;
    Ui::KavroClass m_form;
};
