#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include "core/abstractprovider.h"
#include "core/vexoprovider.h"

class Hashcode;

// Shows one file's hashcode, copies it, lets its uploader (or a moderator) change the file
// name and the password in it, and deletes the file from its server.
class ShowHashcode : public QDialog
{
    Q_OBJECT

public:
    // Parses text into a key of the dialog's own; a text that does not parse leaves the dialog
    // disabled and without a form.
    ShowHashcode(QWidget *parent, const QString &text, bool moderator);
    // Works on the caller's key, and closes when that key goes.
    ShowHashcode(QWidget *parent, Hashcode *hashcode, bool moderator);

    Hashcode *hashcode() const { return m_hashcode; }
    QTextEdit *textEdit() { return &m_textEdit; }
    QGroupBox *editGroup() { return &m_groupBox; }
    QPushButton *editButton() { return &m_edit; }
    QLineEdit *fileNameEdit() { return &m_filename; }
    QLineEdit *passwordEdit() { return &m_password; }
    QCheckBox *removePasswordBox() { return &m_deletePassword; }

private slots:
    void on_pushButton_clicked();
    void on_edit_clicked();
    void on_deletePassword_stateChanged(int state);
    void on_saveHashcode_clicked();
    void on_deleteFile_clicked();
    void sendDeleteRequest();
    void showDeleteError(AbstractProvider::Error error);
    void showFileRemoved();

private:
    void init(bool moderator, bool collapsed);
    void buildForm();
    void retranslateForm();
    QString deletionKey();

    QPointer<Hashcode> m_hashcode;
    QString m_deletionKey;
    QWidget m_widget;
    QGroupBox m_groupBox2;
    QTextEdit m_textEdit;
    QGroupBox m_groupBox;
    QLabel m_label;
    QLineEdit m_filename;
    QLabel m_label2;
    QLineEdit m_password;
    QCheckBox m_deletePassword;
    QPushButton m_deleteFile;
    QPushButton m_saveHashcode;
    QPushButton m_pushButton;
    QPushButton m_edit;
    VexoProvider m_provider;
};
