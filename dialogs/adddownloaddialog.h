#pragma once

#include <functional>

#include <QCheckBox>
#include <QCompleter>
#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "widgets/mycomboedit.h"

class DownloadHost;

// The "Download file" window: hashcodes in, a folder and a password chosen, each good key
// handed to the parent, the main window, as its `DownloadHost`. It shows the names and total
// size of the keys, what is queued on the same volume and that volume's free space, in red when
// they do not fit.
class AddDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    // Bytes available to the user on the volume mounted at root.
    using VolumeQuery = std::function<qint64(const QString &root)>;

    AddDownloadDialog(QWidget *parent, const QString &text);

    // The volume key of a folder: the root of the nearest existing ancestor's file system.
    static QString volumeOf(const QString &folder);
    // Replaces the free-space query, for tests; an empty one restores the system's.
    static void setVolumeQuery(const VolumeQuery &query);

    QTextEdit *hashcodeEdit() { return &m_textEdit; }
    MyComboEdit *folderEdit() { return &m_lineEdit; }
    QLineEdit *passwordEdit() { return &m_password; }
    QCheckBox *queueBox() { return &m_addToQueue; }
    QPushButton *downloadButton() { return &m_downloadButton; }
    QPushButton *premiumButton() { return &m_premiumDownloadBtn; }
    QLabel *nameLabel() { return &m_fnameLabel; }
    QLabel *sizeLabel() { return &m_fSizeLabel; }
    QLabel *queuedLabel() { return &m_queuedLabel; }
    QLabel *availableLabel() { return &m_availableLabel; }

private slots:
    void updateSizeInfoLabel();
    void on_downloadButton_clicked();
    void on_premiumDownloadBtn_clicked();
    void on_toolButton_clicked();

private:
    void buildForm();
    void retranslateForm();
    void styleForAccount();
    void fillFolders();
    QStringList keys() const;
    qint64 queuedOn(const QString &volume) const;
    bool addKeys(const QStringList &keys);
    void inform(const QString &title, const QString &text);

    DownloadHost *m_host = nullptr;
    QLabel m_label5;
    QWidget m_gridWidget;
    QTextEdit m_textEdit;
    QLabel m_label3;
    QLabel m_fnameLabel;
    QLabel m_label6;
    QLabel m_fSizeLabel;
    QLabel m_label8;
    QLabel m_queuedLabel;
    QLabel m_label10;
    QLabel m_availableLabel;
    QLabel m_label;
    MyComboEdit m_lineEdit;
    QToolButton m_toolButton;
    QLabel m_label2;
    QLineEdit m_password;
    QCheckBox m_addToQueue;
    QPushButton m_downloadButton;
    QPushButton m_premiumDownloadBtn;
    QCompleter *m_folderCompleter = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
};
