#pragma once

#include <QDialog>
#include <QHash>

#include "core/abstractprovider.h"
#include "ui_modpanel.h"

class Hashcode;
class QTreeWidgetItem;
class VexoProvider;

// The moderators' window: lists the keys found in a pasted text, asks each file's server how
// much of the file it holds and when it was uploaded and last downloaded, and deletes the
// chosen files in moderator mode.
class ModPanel : public QDialog
{
    Q_OBJECT

public:
    ModPanel(QWidget *parent, const QString &hashcodes);
    ~ModPanel() override;

    const Ui::ModPanelClass &form() const { return m_ui; }
    // Requests still running.
    int requestCount() const { return m_providers.size(); }

    void showFileInfo(const QString &fileName,
                      const QString &keySize,
                      const QString &serverSize,
                      const QString &uploadEnded,
                      const QString &lastDownload,
                      const QString &uploader,
                      const QString &serverPath);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_textEdit_textChanged();
    void on_sprawdz_clicked();
    void on_deleteFile_clicked();
    void on_save_clicked();
    void on_close_clicked();
    void handleConnected();
    void handleError(AbstractProvider::Error error);
    void handleFinished();
    void handleDeleteConnected();
    void handleDeleteError(AbstractProvider::Error error);
    void handleDeleteFinished();
    void updateHeaderCheckState(QTreeWidgetItem *item, int column);
    void setAllHashcodesChecked(int state);
    void showSelectedFileInfo();

private:
    void setUpList();
    void addRow(Hashcode *hashcode);
    void startRequests(bool deleting);
    void startRequest(QTreeWidgetItem *row, bool deleting);
    VexoProvider *requestOf(QTreeWidgetItem **row) const;
    void endRequest(VexoProvider *provider);
    void stopRequests();
    void showFailure(QTreeWidgetItem *row, const QString &status);
    QTreeWidgetItem *rowById(int id) const;

    Ui::ModPanelClass m_ui;
    // Running requests by the id of their row; a row with none is idle.
    QHash<int, VexoProvider *> m_providers;
    int m_lastRowId = 0;
};
