/*
 * Gives the settings pages their common start-up sequence and the helpers that tie check boxes to
 * stored keys.
 */
#include "dialogs/settingspage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCompleter>
#include <QDirModel>
#include <QSettings>

#include "core/tools.h"

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
{
}

// The form must be set first, since load() reaches its widgets through it. Slots are connected
// before loading, so they run as widgets fill and can adjust dependent widgets, while m_ready,
// false at first, holds back storeChecked().
void SettingsPage::setUp(const Ui::SettingsClass *ui)
{
    m_ui = ui;
    QMetaObject::connectSlotsByName(this);
    load();
}

void SettingsPage::storeChecked(const QString &key, const QAbstractButton *box) const
{
    if (m_ready)
        Tools::store()->setValue(key, box->isChecked());
}

void SettingsPage::checkFromStore(const QList<std::tuple<QCheckBox *, QString, bool>> &boxes)
{
    for (const auto &[box, key, byDefault] : boxes)
        box->setChecked(Tools::store()->value(key, byDefault).toBool());
}

QCompleter *SettingsPage::newFolderCompleter(QObject *parent)
{
    auto *completer = new QCompleter(parent);
    auto *model = new QDirModel(completer);
    model->setFilter(QDir::Dirs | QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    completer->setModel(model);
    completer->setMaxVisibleItems(15);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    return completer;
}
