#pragma once

#include <functional>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

// The upload file chooser: Qt's own file dialog for several existing files, whose file-type
// row holds the "Password to file: " box; for the anonymous account a red warning is its last
// row. The password box starts with the caller's password.
class UploadFileChooser : public QFileDialog
{
    Q_OBJECT

public:
    UploadFileChooser(QWidget *parent,
                      const QString &title,
                      const QString &directory,
                      const QString &password);

    QLineEdit *passwordEdit() { return &m_password; }
    // Null when the session is not anonymous.
    QLabel *warningLabel() const { return m_warning; }

private:
    void placePasswordRow();
    void addWarningRow();
    void fitColumns();

    QLineEdit m_password;
    QPointer<QLabel> m_warning;
};

// The chooser as its callers use it: the chosen files as absolute paths, and the typed
// password written back only on acceptance; an empty list, password untouched, on cancel.
QStringList selectUploadFiles(QWidget *parent,
                              const QString &title,
                              const QString &directory,
                              QString &password);

using UploadFilesSelector
        = std::function<QStringList(QWidget *, const QString &, const QString &, QString &)>;
// Replaces what selectUploadFiles runs, for its callers' tests; an empty one restores the dialog.
void setUploadFilesSelector(const UploadFilesSelector &selector);
