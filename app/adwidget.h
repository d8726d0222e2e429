#pragma once

#include <memory>

#include <QSaveFile>
#include <QSize>
#include <QString>
#include <QWidget>

#include "core/adinfo.h"
#include "widgets/pictureframing.h"

class QLabel;
class QMouseEvent;
class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QUrl;
class FramePlayer;
class PictureDecoder;

// Shows one advertisement: a picture or a movie in a label, a page or inline HTML in a text
// view. Pictures are decoded in a process of their own, and a movie plays the frames it gave. The
// files are fetched on the GUI thread, without blocking it, into the per-user cache; the fetch is
// the widget's and ends with it. The widget emits adLoaded() once its advertisement is ready, and
// never for one that did not load (a failed fetch, a picture that does not read, or Flash, which
// nothing here plays).
class AdWidget : public QWidget
{
    Q_OBJECT

public:
    // The most an advertisement's file may hold once inflated; a larger one is dropped whole.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    explicit AdWidget(QWidget *parent = nullptr);
    ~AdWidget() override;

    void setAd(const AdInfo &ad);
    bool isLoaded() const { return m_loaded; }
    // The advertisement shown once loaded, the one being fetched before.
    const AdInfo &ad() const { return m_ad; }
    QString cachedFile() const { return m_cachedFile; }

    // Where the file of the advertisement at url is kept: in the per-user cache folder, "~",
    // the MD5 digest of the url's Latin-1 bytes in hex, ".", and its path's suffix or "bin".
    static QString cachePath(const QString &url);
    // The advertisement's fixed size kept within the available area of the widget's screen.
    QSize shownSize() const;

signals:
    void adLoaded();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void adReady();
    void openLink(const QUrl &link);

private:
    void fetchAd();
    void storeFetched();
    void fetchFinished();
    void dropFetch();
    static bool prepareCacheFolder(const QString &path);
    bool isPicture() const;
    void decodePicture();
    void showPicture(const PictureFraming::Picture &picture);
    void showContent(QWidget *content);
    QWidget *buildPage();

    PictureDecoder *m_decoder = nullptr;
    FramePlayer *m_player = nullptr;
    QLabel *m_label = nullptr;
    QTextBrowser *m_webControl = nullptr;
    QString m_cachedFile;
    AdInfo m_ad;
    bool m_loaded = false;
    QNetworkAccessManager *m_network = nullptr;
    // The fetch under way, a child of the widget; the file takes its name only once whole.
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_received = 0;
};
