#include "app/shutdowncontroller.h"

#include <QWidget>

#include "app/shutdownwarning.h"

ShutdownController::ShutdownController(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

// Not modal, and one warning for each request.
void ShutdownController::warn(int action)
{
    auto *warning = new ShutdownWarning(action, m_window);
    warning->setAttribute(Qt::WA_DeleteOnClose);
    warning->show();
}
