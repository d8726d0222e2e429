#pragma once

#include <QToolBar>

#include "core/adinfo.h"

class AdWidget;
class QCloseEvent;

// The advertisement tool bar: hidden until its advertisement has loaded, then shown, and once
// shown it cannot be closed.
class AdToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit AdToolBar(QWidget *parent = nullptr);

    void setAd(const AdInfo &ad);
    AdWidget *adWidget() const { return m_widget; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AdWidget *m_widget;
};
