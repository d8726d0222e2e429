#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QWidget>

#include "core/adinfo.h"

class QLabel;
class QMouseEvent;
class QMovie;
class QTextBrowser;
class QUrl;

// Shows one advertisement: a picture or a movie in a label, a page or inline HTML in a text
// view. The files are fetched on a thread of the global pool into the per-user cache. The
// widget emits adLoaded() once its advertisement is ready, and never for one that did not load
// (a failed fetch, a picture that does not read, or Flash, which nothing here plays).
class AdWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdWidget(QWidget *parent = nullptr);

    void setAd(const AdInfo &ad);
    bool isLoaded() const { return m_loaded; }
    QString cachedFile() const { return m_cachedFile; }

    // Where the file of the advertisement at url is kept: in the per-user cache folder, "~",
    // the MD5 digest of the url's Latin-1 bytes in hex, ".", and its path's suffix or "bin".
    static QString cachePath(const QString &url);

signals:
    void adLoaded();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void adReady();
    void openLink(const QUrl &link);

private:
    static bool fetchAd(const QString &url, const QString &path);
    static bool prepareCacheFolder(const QString &path);
    bool isPicture() const;
    QWidget *buildPicture();
    QWidget *buildPage();

    QMovie *m_movie = nullptr;
    QLabel *m_label = nullptr;
    QTextBrowser *m_webControl = nullptr;
    QString m_cachedFile;
    AdInfo m_ad;
    bool m_loaded = false;
    // Owned by the widget, so that a fetch that ends after the widget is gone reports nowhere.
    QFutureWatcher<bool> m_fetch;
};
