#include "dialogs/feedsdialog.h"

#include "core/rsscontroller.h"

FeedsDialog::FeedsDialog(RssController *controller)
    : m_controller(controller)
{
}
