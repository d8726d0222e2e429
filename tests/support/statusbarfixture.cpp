#include "statusbarfixture.h"

#include <QFile>

#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"

StatusBarFixture::StatusBarFixture(int page)
    : m_bar(&m_host, m_form)
{
    m_form.setupUi(&m_host);
    m_form.tabWidget->setCurrentIndex(page);
    m_host.addToolBar(Qt::BottomToolBarArea, m_bar.toolBar());
    m_bar.build();
    m_bar.retranslate();
    Tasks *tasks = Tasks::instance();
    for (MyListWidget *list :
         {m_form.DownloadList, m_form.DownloadedList, m_form.UploadList, m_form.UploadedList})
        tasks->addListWidget(list);
    if (QFile::exists(Tools::dataFilePath(QStringLiteral("tasks.bin"))))
        tasks->Load(&m_host);
    m_host.show();
    m_bar.update(FullUpdate, 0, 0);
}

StatusBarFixture::~StatusBarFixture()
{
    qDeleteAll(m_host.findChildren<Task *>(QString(), Qt::FindDirectChildrenOnly));
}
