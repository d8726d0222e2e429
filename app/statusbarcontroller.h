#pragma once

#include <QList>
#include <QObject>
#include <QSpinBox>
#include <QToolButton>

#include "ui_kavro.h"
#include "widgets/statustoolbar.h"

class Win7Label;

// How much of the status bar an update recomputes.
enum StatusBarUpdateMode { FullUpdate = 0, SpeedUpdate = 1 };

// The status bar of the visible page's direction: its speed, remaining, queue, account and limit
// caption labels, the speed-limit box and the toggles for shutdown after transfers and clipboard
// watching, each kept in step with the settings.
class StatusBarController : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; it is read at each update.
    StatusBarController(QWidget *window, const Ui::KavroClass &form);

    // Fills the bar once the window has taken it.
    void build();
    void retranslate();
    // The direction of the visible page.
    bool uploadPageShown() const;
    // transferSpeed in bytes per second; remaining in bytes, what the running tasks of the
    // visible direction still have to move. A negative speed leaves speed and remaining alone.
    void update(StatusBarUpdateMode mode, float transferSpeed, qulonglong remaining);
    void updateLimitBox();

    StatusToolBar *toolBar() { return &m_bar; }
    QList<Win7Label *> labels() const { return m_labels; }
    QSpinBox *limitBox() { return &m_limitBox; }
    QToolButton *shutdownButton() { return &m_shutdownButton; }
    QToolButton *clipboardButton() { return &m_clipboardButton; }

signals:
    // A speed limit of the settings changed through the box.
    void limitChanged();

private slots:
    void limitBoxValueChanged(int value);
    void shutdownToggled(bool checked);
    void clipboardToggled(bool checked);

private:
    void fill();
    void updateToggles(bool upload);
    static QString shutdownText(int action);
    void updateAccountLabel();
    qulonglong updateQueueLabel(bool upload, qulonglong running);
    void fillLimitBox(bool keepValue);

    const Ui::KavroClass &m_ui;
    StatusToolBar m_bar;
    QList<Win7Label *> m_labels;
    QSpinBox m_limitBox;
    QToolButton m_shutdownButton;
    QToolButton m_clipboardButton;
};
