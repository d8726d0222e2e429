/*
 * Sets up the form and registers its lists first, so that open() can load tasks into them; the
 * tasks get the host window as parent, which is how the destructor finds them.
 */
#include "windowformfixture.h"

#include <QFile>

#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"

WindowFormFixture::WindowFormFixture(int page)
{
    m_form.setupUi(&m_host);
    m_form.tabWidget->setCurrentIndex(page);
    Tasks *tasks = Tasks::instance();
    for (MyListWidget *list :
         {m_form.DownloadList, m_form.DownloadedList, m_form.UploadList, m_form.UploadedList})
        tasks->addListWidget(list);
}

WindowFormFixture::~WindowFormFixture()
{
    qDeleteAll(m_host.findChildren<Task *>(QString(), Qt::FindDirectChildrenOnly));
}

void WindowFormFixture::open()
{
    if (QFile::exists(Tools::dataFilePath(QStringLiteral("tasks.bin"))))
        Tasks::instance()->Load(&m_host);
    m_host.show();
}

MyListWidget *WindowFormFixture::list(int page) const
{
    // The page order differs from the order of registration above: page 1 is the upload list,
    // though the downloaded list is registered second. Pages run from 0 to 3.
    const QList<MyListWidget *> lists{
            m_form.DownloadList, m_form.UploadList, m_form.DownloadedList, m_form.UploadedList};
    return lists.at(page);
}
