#include "app/adscontroller.h"

#include <algorithm>
#include <limits>

#include <QMainWindow>

#include "core/adsrecord.h"
#include "core/sessioninfo.h"

namespace {

constexpr int MinuteMs = 60000;

} // namespace

AdsController::AdsController(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
}

void AdsController::prepare()
{
    if (!sessionRecord.hasFlag(AccountFlag::Premium)) {
        if (m_timer)
            m_timer->deleteLater();
        if (m_popUp)
            m_popUp->deleteLater();
        m_timer = new QTimer(m_window);
        connect(m_timer, &QTimer::timeout, this, &AdsController::loadPopUpAd);
        m_popUp = new AdsPopup();
        // The service's minutes can exceed what a timer holds: the longest interval stands in.
        if (adsRecord.popUpInterval > 0)
            m_timer->start(int(std::min<qint64>(qint64(adsRecord.popUpInterval) * MinuteMs,
                                                std::numeric_limits<int>::max())));
        if (adsRecord.popUpAtOnce)
            m_popUp->setAd(adsRecord.popUp);
        if (!m_toolBar && adsRecord.toolBar.id != 0) {
            m_toolBar = new AdToolBar();
            m_toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0; }"));
            m_window->addToolBar(Qt::BottomToolBarArea, m_toolBar);
        }
    }
    if (m_toolBar)
        m_toolBar->hide();
    QTimer::singleShot(0, this, &AdsController::loadToolBarAd);
}

// Deleting stops the timer and takes the pop-up and the tool bar off the screen; the guarded
// pointers turn null.
void AdsController::remove()
{
    delete m_timer.data();
    delete m_popUp.data();
    delete m_toolBar.data();
}

void AdsController::loadToolBarAd()
{
    if (m_toolBar)
        m_toolBar->setAd(adsRecord.toolBar);
}

void AdsController::loadPopUpAd()
{
    if (m_popUp && !m_popUp->isVisible())
        m_popUp->setAd(adsRecord.popUp);
}
