/*
 * Keeps two tab bars and the form's tabWidget on one page number. setup() fills the bars, restores
 * the stored page and lays the bars out with the stretch between them. A change on either bar then
 * runs showChosenPage(), which clears the other bar, turns tabWidget, stores the page and emits
 * pageShown(). Tabs are added without text, so retranslate() has to follow setup().
 */
#include "app/listtabs.h"

#include <QHBoxLayout>

#include "app/kavrotexts.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/mylistwidget.h"
#include "widgets/tabsstretch.h"

ListTabs::ListTabs(QWidget *window, const Ui::KavroClass &form)
    : QObject(window)
    , m_ui(form)
    , m_transfersTabBar(window, true)
    , m_finishedTabBar(window, false)
    , m_tabsStretch(new TabsStretch)
{
    setObjectName(QStringLiteral("listTabs"));
    auto *layout = new QHBoxLayout(m_tabsStretch);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// The stretch joins the form's layout at set-up; a window that never got that far leaves it
// to us.
ListTabs::~ListTabs()
{
    if (!m_tabsStretch->parent())
        delete m_tabsStretch;
}

QBoxLayout *ListTabs::stretchLayout() const
{
    // The cast holds because the constructor gives the stretch a QHBoxLayout.
    return static_cast<QBoxLayout *>(m_tabsStretch->layout());
}

void ListTabs::setup(bool canDownload, bool canUpload)
{
    Tools::instance()->registerWidget(&m_transfersTabBar);
    Tools::instance()->registerWidget(&m_finishedTabBar);
    addTabs(canDownload, canUpload);
    // Connected only after the tabs are added: QTabBar makes its first tab current and emits
    // currentChanged, which could overwrite the stored page before it is read below.
    for (MyTabBar *bar : {&m_transfersTabBar, &m_finishedTabBar})
        connect(bar, &QTabBar::currentChanged, this, [this, bar] { showChosenPage(*bar); });
    int page = Tools::store()->value(Key::MainActiveTab, 0).toInt();
    const bool downloadPage = page == ActiveDownloadsPage || page == FinishedDownloadsPage;
    const bool uploadPage = page == ActiveUploadsPage || page == FinishedUploadsPage;
    // With a stored FinishedUploadsPage, canUpload false and canDownload true, the page becomes
    // ActiveDownloadsPage. Without either right the page stays as stored and tabWidget is hidden
    // below.
    if (!(downloadPage && canDownload) && !(uploadPage && canUpload) && (canDownload || canUpload))
        page = canDownload ? ActiveDownloadsPage : ActiveUploadsPage;
    m_transfersTabBar.setCurrentPage(page);
    m_finishedTabBar.setCurrentPage(page);
    if (!canDownload && !canUpload)
        m_ui.tabWidget->hide();
    m_ui.horizontalLayout_2->addWidget(&m_transfersTabBar, 0, Qt::AlignBottom);
    m_ui.horizontalLayout_2->addWidget(m_tabsStretch, 0, Qt::AlignBottom);
    m_ui.horizontalLayout_2->addWidget(&m_finishedTabBar, 0, Qt::AlignBottom);
}

void ListTabs::addTabs(bool canDownload, bool canUpload)
{
    const QIcon done(QStringLiteral(":/Kavro/tab_done"));
    if (canDownload) {
        m_transfersTabBar.addTab(QIcon(QStringLiteral(":/Kavro/tab_download")), QString());
        m_finishedTabBar.addTab(done, QString());
    }
    if (canUpload) {
        m_transfersTabBar.addTab(QIcon(QStringLiteral(":/Kavro/tab_upload")), QString());
        m_finishedTabBar.addTab(done, QString());
    }
}

// Choosing a page on one bar clears the other, whose own change then shows nothing.
void ListTabs::showChosenPage(const MyTabBar &bar)
{
    const int page = bar.currentPage();
    if (page < 0)
        return;
    MyTabBar &other = page == ActiveDownloadsPage || page == ActiveUploadsPage ? m_finishedTabBar
                                                                               : m_transfersTabBar;
    other.setCurrentPage(NoListPage);
    m_ui.tabWidget->setCurrentIndex(page);
    Tools::store()->setValue(Key::MainActiveTab, page);
    emit pageShown(page);
}

void ListTabs::retranslate()
{
    // Follows the order of addTabs(): with both rights downloads are tab 0 and uploads tab 1, with
    // the upload right alone uploads are tab 0. The rights must match those given to setup(), or
    // texts land on the wrong tabs.
    int index = 0;
    if (sessionRecord.hasRight(RightsFlag::CanDownload)) {
        m_transfersTabBar.setTabText(index, KavroTexts::tr("Downloads"));
        m_finishedTabBar.setTabText(index++, KavroTexts::tr("Downloaded"));
    }
    if (sessionRecord.hasRight(RightsFlag::CanUpload)) {
        m_transfersTabBar.setTabText(index, KavroTexts::tr("Uploads"));
        m_finishedTabBar.setTabText(index, KavroTexts::tr("Uploaded"));
    }
}

void ListTabs::repaint()
{
    m_transfersTabBar.update();
    m_finishedTabBar.update();
}
