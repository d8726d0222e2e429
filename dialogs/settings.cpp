#include "dialogs/settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QPalette>
#include <QSignalBlocker>
#include <QSettings>

#include "core/tools.h"
#include "platform/urlprotocol.h"
#include "widgets/settingsitemdelegate.h"

Settings::Settings(QWidget *parent, bool headless)
    : QDialog(parent)
{
    if (headless) {
        m_ready = true;
        return;
    }
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui.browserintegration->setChecked(UrlProtocol::current()->isRegistered());
    Tools *tools = Tools::instance();
    tools->registerWidget(m_ui.listWidget);
    tools->registerWidget(m_ui.stackedWidget);
    tools->registerWidget(m_ui.widget);
    setUpPageList();
    applyDialogPalette();
    m_ready = true;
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
    m_ui.retranslateUi(this);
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
