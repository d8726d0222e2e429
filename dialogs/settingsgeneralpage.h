#pragma once

#include <QList>
#include <QUrl>

#include "dialogs/settingspage.h"

class QLineEdit;

// The General page: the default folders, the clipboard, start-up and closing, the place of the
// data files, the language and the system's start of the program.
class SettingsGeneralPage : public SettingsPage
{
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

signals:
    // A language was loaded, in which the dialog shows its texts anew.
    void languageChanged();

protected:
    void load() override;

private slots:
    void on_downloadFolder_textChanged(const QString &text);
    void on_uploadFolder_textChanged(const QString &text);
    void on_toolButton_2_clicked();
    void on_toolButton_clicked();
    void on_autocleanup_stateChanged(int state);
    void on_downloadFromClipboardAutomatically_toggled(bool checked);
    void on_clipDlLocationLast_toggled(bool checked);
    void on_clipDlLocationDefault_toggled(bool checked);
    void on_defaultPassword_textChanged(const QString &text);
    void on_startMinimized_stateChanged(int state);
    void on_minimizeToTray_stateChanged(int state);
    void on_lookForHashcode_stateChanged(int state);
    void on_win7TaskbarMode_stateChanged(int state);
    void on_askBeforeClosing_stateChanged(int state);
    void on_showSplash_stateChanged(int state);
    // Moves the data files towards the folder of the radio button just checked.
    void settingsDir_toggled(bool checked);
    void settingsDir_customContextMenuRequested(const QPoint &pos);

    void on_language_currentIndexChanged(int index);
    void langFileDropped(QList<QUrl> urls);
    void languageContextMenu(const QPoint &pos);
    void on_systemStart_stateChanged(int state);

private:
    void fillFolders();
    void chooseFolder(QLineEdit *edit, const QString &caption);
    void fillDataFolderChoice();
    void showDataFolderInUse();
    void moveDataFiles(const QString &from, const QString &to);
    void fillLanguages();
    void addLanguageEntry(const QString &path);
    void decodeFlag(int entry, const QString &flag);
    void addTranslationFile(const QString &path);
};
