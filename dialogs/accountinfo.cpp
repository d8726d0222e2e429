/*
 * Fills the account window once from the global session record when it is constructed, so a later
 * change of the record does not show in an open window. The page buttons go through openPage(),
 * which hands a service address to openSessionPage(). The logout clears the stored login both in
 * memory and in the settings, and leaves it to the parent to update the account state.
 */
#include "dialogs/accountinfo.h"

#include <QIcon>
#include <QRegularExpression>
#include <QSettings>

#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "core/userauth.h"

AccountInfo::AccountInfo(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // This creates the widgets the two fill methods write to, and connects the on_..._clicked
    // slots by name; renaming a button or its slot alone breaks that link without a compile error.
    m_ui.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/Kavro/menu_account_info")));
    fillAccount();
    fillTransferAndPoints();
}

AccountInfo::~AccountInfo() = default;

void AccountInfo::fillAccount()
{
    const bool premium = sessionRecord.accountFlags & AccountFlag::Premium;
    m_ui.groupBox_3->setTitle(sessionRecord.login + tr(" - account details"));
    // The address comes from the service: tags in it are shown, never rendered.
    m_ui.label->setTextFormat(Qt::PlainText);
    m_ui.label->setText(tr("E-mail: %1").arg(sessionRecord.email));
    m_ui.label_8->setText(premium ? tr("Premium") : tr("Free"));
    m_ui.label_10->setText(sessionRecord.premiumExpiry.toString(tr("yyyy-MM-dd")));
    // The tooltip with the limits and the link to the payments page is for free accounts only.
    if (premium)
        return;
    const QString payments = QStringLiteral("http://%1/payments.html").arg(Tools::webHost());
    m_ui.label_8->setToolTip(
            tr("Your account is free and therefore has some limitations: <ul><li>Download "
               "speed: %1 KB/s</li><li>Only one file downloaded simultaneously</li><li>Delays "
               "between files</li><li>Ads</li></ul>In order to get rid of all those "
               "limitations, visit ")
                    .arg(FileServerList::instance()->accountDownloadLimit())
            + QStringLiteral("<a href=\"%1\">%2</a>").arg(payments, Tools::webHost())
            + tr(" and buy premium account."));
}

// The number shows large and the unit at the normal size.
void AccountInfo::fillTransferAndPoints()
{
    // Matches a blank and the one or two characters after it at the end of the text. "1.50 GB"
    // becomes "1.50 </span> GB", which closes the large span opened in front of the number; a size
    // text without such an ending would leave it open.
    static const QRegularExpression unit(QStringLiteral("\\s(..?)$"));
    QString transfer = Tools::formatSize(sessionRecord.transferLeft);
    transfer.replace(unit, QStringLiteral(" </span> \\1"));
    m_ui.label_4->setText(QStringLiteral("<span style=\"font-size: 16px;\">") + transfer);
    m_ui.label_6->setText(
            tr("<span style=\"font-size: 16px;\">%n </span> points", "", sessionRecord.points));
    m_ui.label_4->setToolTip(tr("When you run out of transfer, download speed will be limited. "
                                "For premium accounts bought for defined time, transfer renews "
                                "daily at 00:00."));
}

void AccountInfo::on_handOverPoints_clicked()
{
    openPage(QStringLiteral("/give_points.html"));
}

void AccountInfo::on_handOverTransfer_clicked()
{
    openPage(QStringLiteral("/give_transfer.html"));
}

void AccountInfo::on_buyTransfer_clicked()
{
    openPage(QStringLiteral("/payments.html"));
}

void AccountInfo::on_redeemPoints_clicked()
{
    openPage(QStringLiteral("/redeem_points.html"));
}

// The window may be closed and deleted while the session id is fetched; nothing opens then.
void AccountInfo::openPage(const QString &page)
{
    // The page has to begin with a slash, since host and page are joined without one.
    openSessionPage(QStringLiteral("http://%1%2").arg(Tools::webHost(), page), this);
}

void AccountInfo::on_logoutButton_clicked()
{
    // Both copies go, or the login left in the settings would outlast the logout.
    storedUserData.clear();
    Tools::instance()->settings()->remove(Key::MainUserData);
    // The call is queued, so it runs from the event loop after this slot has returned. The
    // parent's method is looked up by name at run time: it must stay invokable and take one bool.
    QMetaObject::invokeMethod(
            parent(), "UpdateAccountStatus", Qt::QueuedConnection, Q_ARG(bool, true));
    close();
}
