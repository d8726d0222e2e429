#pragma once

#include <functional>

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include "widgets/pictureframing.h"

class MyListWidget;
class QLabel;
class QNetworkReply;
class PictureDecoder;

// A country code and the row of the locale list that shows its flag.
using mympair = QPair<QString, int>;

// "Create new translation": the user picks a locale, and the service web host's templates, Qt's
// catalogue and the flag for it are laid into the program's folder to start a translation from.
class TranslationDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultTransferTimeoutMs = 20000;
    // A language file beyond this is no language file: the download yields nothing.
    static constexpr qint64 MaxDownloadBytes = 16 * 1024 * 1024;

    TranslationDialog();

    // Fetches the flags, then runs the window modally.
    int run();
    MyListWidget *localeList() const { return m_list; }
    bool isOpen() const { return m_open; }

    // GET of a path on the web host; empty on any failure or for an HTML page.
    QByteArray downloadSync(const QString &path, bool showProgress);
    void downloadToFile(const QString &path, const QString &file);
    // The flags show once the sprite is decoded, apart from the window.
    void setIconHelper(const QByteArray &data, const QList<mympair> &lngs);

    // Tests shorten the wait for a server that never answers.
    static void setTransferTimeout(int ms);

public slots:
    void reject() override;
    void showDownloadProgress(qint64 received, qint64 total);

private slots:
    void createTranslation();
    void onTranslationDialogFinished();

private:
    void fillLocales();
    QList<mympair> flagRows() const;
    void showFlags(const PictureFraming::Picture &sprite, const QList<mympair> &lngs);

    MyListWidget *m_list;
    QLabel *m_progress;
    bool m_open = false;
    QPointer<QNetworkReply> m_reply;
    PictureDecoder *m_spriteDecoder = nullptr;
};

using TranslationFileSelector
        = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
// The open-file dialog of "Load translation file": parent, caption, folder and filter; empty
// when cancelled.
QString selectTranslationFile(QWidget *parent,
                              const QString &caption,
                              const QString &folder,
                              const QString &filter);
// Replaces what selectTranslationFile runs, for tests; an empty one restores the dialog.
void setTranslationFileSelector(const TranslationFileSelector &selector);
