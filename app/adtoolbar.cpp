/*
 * Holds an AdWidget in a tool bar and lets its loading decide when the bar shows and whether it
 * closes.
 */
#include "app/adtoolbar.h"

#include <QCloseEvent>

#include "app/adwidget.h"

AdToolBar::AdToolBar(QWidget *parent)
    : QToolBar(parent)
    , m_widget(new AdWidget(this))
{
    setMovable(false);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setObjectName(QStringLiteral("Ads"));
    setWindowTitle(tr("Ads"));
    // Queued, so show runs from the event loop, after the widget's emit has returned.
    connect(m_widget, &AdWidget::adLoaded, this, &QWidget::show, Qt::QueuedConnection);
    addWidget(m_widget);
    hide();
}

void AdToolBar::setAd(const AdInfo &ad)
{
    m_widget->setAd(ad);
}

void AdToolBar::closeEvent(QCloseEvent *event)
{
    if (m_widget->isLoaded())
        event->ignore();
}
