#include "app/adspopup.h"

#include "app/adwidget.h"
#include "core/constants.h"
#include "core/kavrohostclient.h"
#include "core/kavrohostpacket.h"

AdsPopup::AdsPopup(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint)
    , m_widget(new AdWidget(this))
{
    setWindowTitle(tr("Ads"));
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(m_widget, &AdWidget::adLoaded, this, &AdsPopup::_pre_show);
}

void AdsPopup::setAd(const AdInfo &ad)
{
    m_widget->setAd(ad);
}

// Without a layout of its own the pop-up takes the size of its advertisement. The report names
// the one its widget shows, which a widget that has loaded keeps whatever it is offered next.
void AdsPopup::_pre_show()
{
    if (isVisible())
        return;
    if (const quint16 id = m_widget->ad().id; id != 0) {
        KavroHostPacket packet(HostCommand::AdShown);
        packet << id;
        KavroHostClient::instance()->Request(this, packet);
    }
    m_widget->adjustSize();
    setFixedSize(m_widget->size());
    show();
}
