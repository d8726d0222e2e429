#pragma once

#include <QDialog>

#include "core/adinfo.h"

class AdWidget;

// The advertisement pop-up: shows itself once its advertisement has loaded, and tells the
// login host each time it goes from hidden to shown.
class AdsPopup : public QDialog
{
    Q_OBJECT

public:
    explicit AdsPopup(QWidget *parent = nullptr);

    void setAd(const AdInfo &ad);
    AdWidget *adWidget() const { return m_widget; }

private slots:
    void _pre_show();

private:
    AdWidget *m_widget;
};
