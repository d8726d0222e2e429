#include "dialogs/settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QPalette>
#include <QSignalBlocker>
#include <QSettings>

#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"
#include "dialogs/schedulerjobs.h"
#include "dialogs/settingshost.h"
#include "platform/autostart.h"
#include "platform/messages.h"
#include "platform/urlprotocol.h"
#include "widgets/settingsitemdelegate.h"

Settings::Settings(QWidget *parent, bool headless)
    : QDialog(parent)
    , m_host(dynamic_cast<SettingsHost *>(parent))
{
    if (headless) {
        m_ready = true;
        return;
    }
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui.browserintegration->setChecked(UrlProtocol::current()->isRegistered());
    fillConnectionPage();
    Tools *tools = Tools::instance();
    tools->registerWidget(m_ui.listWidget);
    tools->registerWidget(m_ui.stackedWidget);
    tools->registerWidget(m_ui.widget);
    setUpPageList();
    applyDialogPalette();
    m_ui.systemStart->setChecked(autostartExists(QStringLiteral("Kavro")));
    m_ready = true;
    setSpinBoxSpecialTexts();
}

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

const QStringList FileServerPorts = {"47624",
                                     "44949",
                                     "41119",
                                     "27030",
                                     "15003",
                                     "9922",
                                     "8553",
                                     "8080",
                                     "8000",
                                     "5075",
                                     "587",
                                     "465",
                                     "80"};
const QStringList LoginHostPorts
        = {"47624", "44949", "41119", "27030", "15003", "8553", "8080", "8000", "5075"};

void selectPort(QComboBox *box, const QStringList &ports, const QString &key)
{
    box->addItems(ports);
    box->setCurrentIndex(ports.indexOf(QString::number(store()->value(key, 47624).toInt())));
}

} // namespace

void Settings::fillConnectionPage()
{
    m_ui.showDlGraph->setChecked(
            store()->value(Key::ConnectionDisplayDownloadSpeedChart, true).toBool());
    m_ui.showUlGraph->setChecked(
            store()->value(Key::ConnectionDisplayUploadSpeedChart, true).toBool());
    m_ui.DownloadSpeedChartAlwaysVisible->setChecked(
            store()->value(Key::ConnectionDownloadSpeedChartAlwaysVisible, false).toBool());
    m_ui.UploadSpeedChartAlwaysVisible->setChecked(
            store()->value(Key::ConnectionUploadSpeedChartAlwaysVisible, false).toBool());
    // The form checks both chart boxes, so loading may not have changed them.
    on_showDlGraph_stateChanged(m_ui.showDlGraph->checkState());
    on_showUlGraph_stateChanged(m_ui.showUlGraph->checkState());
    m_ui.titleSpeedInfo->setChecked(store()->value(Key::ConnectionTitleSpeedInfo, true).toBool());
    m_ui.dlSpeedLimit->setValue(store()->value(Key::ConnectionDownloadSpeedLimit, 0).toInt());
    m_ui.ulSpeedLimit->setValue(store()->value(Key::ConnectionUploadSpeedLimit, 0).toInt());
    fillProxy();
    selectPort(m_ui.fsport, FileServerPorts, Key::ConnectionFSPort);
    selectPort(m_ui.lsport, LoginHostPorts, Key::ConnectionLSPort);
}

void Settings::fillProxy()
{
    m_ui.proxyGroupBox->setChecked(store()->value(Key::ConnectionProxyEnabled, false).toBool());
    m_ui.proxyType->setCurrentIndex(store()->value(Key::ConnectionProxyType, 0).toInt());
    m_ui.proxyHost->setText(store()->value(Key::ConnectionProxyHost).toString());
    m_ui.proxyPort->setValue(store()->value(Key::ConnectionProxyPort, 9050).toInt());
    m_ui.proxyAuth->setChecked(store()->value(Key::ConnectionProxyAuth, false).toBool());
    m_ui.proxyLogin->setText(store()->value(Key::ConnectionProxyUsername).toString());
    m_ui.proxyPass->setText(StoredSecrets::read(store(), Key::ConnectionProxyPassword));
    connect(m_ui.proxyGroupBox, &QGroupBox::toggled, this, &Settings::setProxy);
    connect(m_ui.proxyType,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &Settings::setProxy);
    connect(m_ui.proxyAuth, &QCheckBox::stateChanged, this, &Settings::setProxy);
    connect(m_ui.proxyPort, QOverload<int>::of(&QSpinBox::valueChanged), this, &Settings::setProxy);
    for (QLineEdit *edit : {m_ui.proxyHost, m_ui.proxyLogin, m_ui.proxyPass})
        connect(edit, &QLineEdit::textChanged, this, &Settings::setProxy);
    on_proxyAuth_stateChanged(m_ui.proxyAuth->checkState());
}

void Settings::setSpinBoxSpecialTexts()
{
    for (QSpinBox *limit : {m_ui.dlSpeedLimit, m_ui.ulSpeedLimit}) {
        limit->setSpecialValueText(tr("disabled"));
        limit->setSingleStep(50);
    }
}

void Settings::setProxy()
{
    if (!m_ready)
        return;
    QSettings *settings = store();
    settings->setValue(Key::ConnectionProxyEnabled, m_ui.proxyGroupBox->isChecked());
    settings->setValue(Key::ConnectionProxyType, m_ui.proxyType->currentIndex());
    settings->setValue(Key::ConnectionProxyHost, m_ui.proxyHost->text());
    settings->setValue(Key::ConnectionProxyPort, m_ui.proxyPort->value());
    settings->setValue(Key::ConnectionProxyAuth, m_ui.proxyAuth->isChecked());
    settings->setValue(Key::ConnectionProxyUsername, m_ui.proxyLogin->text());
    StoredSecrets::write(settings, Key::ConnectionProxyPassword, m_ui.proxyPass->text());
    Tools::instance()->applyProxy();
}

void Settings::on_proxyAuth_stateChanged(int state)
{
    const bool enabled = state != 0 && m_ui.proxyGroupBox->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(m_ui.proxyLogin),
                            static_cast<QWidget *>(m_ui.proxyPass),
                            static_cast<QWidget *>(m_ui.label_12),
                            static_cast<QWidget *>(m_ui.label_13)})
        widget->setEnabled(enabled);
}

void Settings::storePort(const QString &key, const QString &text)
{
    if (m_ready)
        store()->setValue(key, text.toInt());
}

void Settings::on_fsport_currentIndexChanged(const QString &text)
{
    storePort(Key::ConnectionFSPort, text);
}

void Settings::on_lsport_currentIndexChanged(const QString &text)
{
    storePort(Key::ConnectionLSPort, text);
}

// Limits of 1 to 10 KB/s are neither stored nor announced.
void Settings::storeSpeedLimit(const QString &key, int value)
{
    if (!m_ready || (value != 0 && value <= 10))
        return;
    store()->setValue(key, value);
    emit updateMainStatusBar();
}

void Settings::on_dlSpeedLimit_valueChanged(int value)
{
    storeSpeedLimit(Key::ConnectionDownloadSpeedLimit, value);
}

void Settings::on_ulSpeedLimit_valueChanged(int value)
{
    storeSpeedLimit(Key::ConnectionUploadSpeedLimit, value);
}

void Settings::on_showDlGraph_stateChanged(int)
{
    m_ui.DownloadSpeedChartAlwaysVisible->setEnabled(m_ui.showDlGraph->isChecked());
    if (!m_ready)
        return;
    store()->setValue(Key::ConnectionDisplayDownloadSpeedChart, m_ui.showDlGraph->isChecked());
    chooseDownloadChart();
}

void Settings::on_showUlGraph_stateChanged(int)
{
    m_ui.UploadSpeedChartAlwaysVisible->setEnabled(m_ui.showUlGraph->isChecked());
    if (!m_ready)
        return;
    store()->setValue(Key::ConnectionDisplayUploadSpeedChart, m_ui.showUlGraph->isChecked());
    chooseUploadChart();
}

void Settings::on_DownloadSpeedChartAlwaysVisible_stateChanged(int)
{
    if (!m_ready)
        return;
    store()->setValue(Key::ConnectionDownloadSpeedChartAlwaysVisible,
                      m_ui.DownloadSpeedChartAlwaysVisible->isChecked());
    on_showDlGraph_stateChanged(m_ui.showDlGraph->checkState());
}

void Settings::on_UploadSpeedChartAlwaysVisible_stateChanged(int)
{
    if (!m_ready)
        return;
    store()->setValue(Key::ConnectionUploadSpeedChartAlwaysVisible,
                      m_ui.UploadSpeedChartAlwaysVisible->isChecked());
    on_showUlGraph_stateChanged(m_ui.showUlGraph->checkState());
}

void Settings::chooseDownloadChart()
{
    if (!m_ui.showDlGraph->isChecked())
        emit hideDlGraph();
    else if (store()->value(Key::MainActiveTab).toInt() == 0
             || m_ui.DownloadSpeedChartAlwaysVisible->isChecked())
        emit showDlGraph();
}

void Settings::chooseUploadChart()
{
    if (!m_ui.showUlGraph->isChecked())
        emit hideUlGraph();
    else if (store()->value(Key::MainActiveTab).toInt() == 1
             || m_ui.UploadSpeedChartAlwaysVisible->isChecked())
        emit showUlGraph();
}

void Settings::on_titleSpeedInfo_stateChanged(int)
{
    if (m_ready)
        store()->setValue(Key::ConnectionTitleSpeedInfo, m_ui.titleSpeedInfo->isChecked());
}

void Settings::setUpPageList()
{
    QListWidget *list = m_ui.listWidget;
    list->setItemDelegate(new SettingsItemDelegate(list));
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->selectionModel()->select(list->indexAt(QPoint(0, 0)), QItemSelectionModel::Select);
}

void Settings::retranslate()
{
    m_ready = false;
    // The form refills the proxy types: the shown entry would otherwise be stored next.
    const int proxyType = m_ui.proxyType->currentIndex();
    m_ui.retranslateUi(this);
    m_ui.proxyType->setCurrentIndex(proxyType);
    setSpinBoxSpecialTexts();
    QListWidget *list = m_ui.listWidget;
    const QSignalBlocker blocker(list->selectionModel());
    list->clearSelection();
    list->doItemsLayout();
    m_ready = true;
}

void Settings::applyDialogPalette()
{
    QPalette listPalette = m_ui.listWidget->palette();
    listPalette.setBrush(QPalette::Base, listPalette.window());
    m_ui.listWidget->setPalette(listPalette);
    QPalette pagePalette = m_ui.page_2->palette();
    pagePalette.setBrush(QPalette::Window, pagePalette.base());
    for (int i = 0; i < m_ui.stackedWidget->count(); ++i)
        m_ui.stackedWidget->widget(i)->setPalette(pagePalette);
}

void Settings::beginWait()
{
    ++m_waits;
}

void Settings::endWait()
{
    if (--m_waits > 0 || !m_closeHeldBack)
        return;
    m_closeHeldBack = false;
    close();
}

void Settings::reject()
{
    if (m_waits > 0) {
        m_closeHeldBack = true;
        return;
    }
    QDialog::reject();
}

void Settings::closeEvent(QCloseEvent *event)
{
    if (m_waits > 0) {
        m_closeHeldBack = true;
        event->ignore();
        return;
    }
    if (!m_ready)
        return;
    Tools::instance()->unregisterWidget(m_ui.listWidget);
}

void Settings::on_listWidget_itemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_ui.listWidget->selectedItems();
    if (!selected.isEmpty())
        m_ui.stackedWidget->setCurrentIndex(m_ui.listWidget->row(selected.first()));
}

void Settings::on_browserintegration_stateChanged(int state)
{
    if (!m_ready)
        return;
    if (state != 0)
        UrlProtocol::current()->registerHandler(QCoreApplication::applicationFilePath());
    else
        UrlProtocol::current()->unregisterHandler();
    Tools::instance()->settings()->setValue(QStringLiteral("Main/BrowserIntegration"), state != 0);
}

// Autostart and the scheduler's jobs.

void Settings::runSchedulerJob(std::function<bool()> job)
{
    SchedulerJobs::start(std::move(job), this, [this](bool written) {
        if (!written)
            reportAutostartFailure();
    });
}

void Settings::on_systemStart_stateChanged(int state)
{
    if (!m_ready)
        return;
    const QString name = QStringLiteral("Kavro");
    AutostartTrigger trigger;
    trigger.start = QDateTime::currentDateTime();
    const bool written = state != 0
            ? setAutostart(name, QCoreApplication::applicationFilePath(), QString(), trigger)
            : removeAutostart(name);
    if (!written)
        reportAutostartFailure();
}

void Settings::reportAutostartFailure()
{
    qWarning("An entry for starting the program by the system could not be written or removed");
    if (m_autostartFailureShown)
        return;
    m_autostartFailureShown = true;
    Messages::current()->show(Messages::Warning,
                              tr("System integration"),
                              tr("Kavro could not change how the system starts it. The "
                                 "setting stays as chosen, but the system may not follow it."));
}
