#pragma once

#include <QDialog>

#include "ui_accountinfo.h"

// The account window: the session's login, e-mail, type, transfer left and points as they were
// when it opened, the service's pages for transfer and points, and the logout.
class AccountInfo : public QDialog
{
    Q_OBJECT

public:
    explicit AccountInfo(QWidget *parent);
    ~AccountInfo() override;

    const Ui::AccountInfo &form() const { return m_ui; }

private slots:
    void on_handOverPoints_clicked();
    void on_handOverTransfer_clicked();
    void on_buyTransfer_clicked();
    void on_redeemPoints_clicked();
    void on_logoutButton_clicked();

private:
    void fillAccount();
    void fillTransferAndPoints();
    void openPage(const QString &page);

    Ui::AccountInfo m_ui;
};
