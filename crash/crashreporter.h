#pragma once

#include "crash/reportitem.h"
#include "ui_crashreporter.h"

#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class CrashDetails;
class QTextBrowser;
class QTreeWidget;

// The crash-report window for one minidump: reads what the crashed process left, ends it, writes
// the report beside the dump and, when the user closes the window, sends or discards it.
class CrashReporter : public QDialog
{
    Q_OBJECT

public:
    // A picture of another process's window; a null image when none can be taken.
    using WindowGrabber = std::function<QImage(qint64 windowId)>;
    using ProcessTerminator = std::function<void(qint64 processId)>;

    static constexpr int DefaultUploadTimeoutMs = 60000;

    CrashReporter(QString dumpPath, QWidget *parent);

    const QHash<QString, ReportItem> &items() const { return m_items; }

    static QString osVersionText();
    // The seams tests replace; an empty function puts the system's back.
    static void setWindowGrabber(WindowGrabber grabber);
    static void setProcessTerminator(ProcessTerminator terminator);
    // How long the upload may go without progress before it is given up.
    static void setUploadTimeout(int ms);

public slots:
    void accept() override;
    void reject() override;

private slots:
    void on_reportDetails_linkActivated(const QString &link);
    void on_addComment_linkActivated(const QString &link);
    void onCommentGroupExpanded();
    void onUploadProgress(qint64 sent, qint64 total);

private:
    void createReport();
    void saveScreenshot(qint64 windowId);
    void terminateCrashedProcess(qint64 processId);
    bool beginClosing();
    void upload(bool send);
    bool post(const QByteArray &body, const QByteArray &boundary);
    void deleteTemporaryFiles(bool sentOnly);
    void applyItemSelection(QTreeWidget *tree);
    void showItemPreview(QTreeWidget *tree, QTextBrowser *preview);
    void fillItemTree(QTreeWidget *tree);
    static bool isCrashFile(const QString &path);
    static bool writePrivateFile(const QString &path, const QByteArray &content);

    Ui::CrashReporterClass m_ui;
    QString m_dumpPath;
    QEventLoop m_loop;
    QHash<QString, ReportItem> m_items;
    bool m_closing = false;
};
