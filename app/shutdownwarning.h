#pragma once

#include <QDialog>
#include <QString>

#include "ui_shutdownwarning.h"

class QCloseEvent;

// The minute's warning before a shutdown after transfers: it says what will happen, counts down
// on the TimeSource and then performs the action, unless it is closed first.
class ShutdownWarning : public QDialog
{
    Q_OBJECT

public:
    // action is a ShutdownAction value; others only close the program. parent is the main
    // window, which the action closes even from the tray.
    ShutdownWarning(int action, QWidget *parent);

    // Closes the program, its main window first so that the states and the task file are saved,
    // then asks the system for the action: logind ends the session's processes soon after.
    void performAction();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void updateText();
    void on_abort_clicked();
    void on_apply_clicked();

private:
    static QString actionText(int action);
    void fitText();
    void scheduleTick();
    void askSystem() const;

    Ui::ShutdownWarningClass m_ui;
    int m_action;
    // Seconds left plus one.
    int m_counter = 61;
    bool m_counting = true;
};
