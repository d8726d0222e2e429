#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "app/adspopup.h"
#include "app/adtoolbar.h"

class QMainWindow;

// The advertisements of an account without Premium: the tool bar in the window's bottom area
// and the pop-up with the timer that brings it back.
class AdsController : public QObject
{
    Q_OBJECT

public:
    explicit AdsController(QMainWindow *window);

    QTimer *timer() const { return m_timer; }
    AdsPopup *popUp() const { return m_popUp; }
    AdToolBar *toolBar() const { return m_toolBar; }

    // Makes the pop-up and its timer anew and the tool bar once, for an account without
    // Premium; then loads the tool bar's advertisement. Both show themselves once it has loaded.
    void prepare();
    // Stops the timer and takes the pop-up and the tool bar off the screen, for a Premium
    // account.
    void remove();

public slots:
    void loadToolBarAd();

private slots:
    // Unless the pop-up is still open.
    void loadPopUpAd();

private:
    QMainWindow *m_window;
    QPointer<QTimer> m_timer;
    QPointer<AdsPopup> m_popUp;
    QPointer<AdToolBar> m_toolBar;
};
