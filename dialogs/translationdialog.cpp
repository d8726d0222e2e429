/*
 * Lists the locales Qt knows, downloads translation templates for the chosen one into the
 * program's folder, and then shows them to the user. The flag sprite is fetched before the window
 * runs, and its icons arrive later through the decoder's signal. Each download blocks its caller
 * but spins a nested event loop, so the user can close the window in the middle of one. The m_open
 * flag records that, and createTranslation tests it after each download before going on. Closing
 * also aborts the current reply, which ends the nested loop.
 */
#include "dialogs/translationdialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "core/boundedreply.h"
#include "core/tools.h"
#include "dialogs/flagsprite.h"
#include "platform/desktopservices.h"
#include "widgets/boundedpicture.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/picturedecoder.h"

namespace {

// Returned by reference so that setTransferTimeout can assign through it; the value is shared by
// all dialogs and applies to requests made afterwards.
int &transferTimeoutMs()
{
    static int ms = TranslationDialog::DefaultTransferTimeoutMs;
    return ms;
}

// Empty until a selector is installed, and empty means that selectTranslationFile uses Qt's
// dialog.
TranslationFileSelector &installedTranslationSelector()
{
    static TranslationFileSelector selector;
    return selector;
}

QString webUrl(const QString &path)
{
    return QStringLiteral("http://") + Tools::webHost() + path;
}

// The code of the locale's country: the first two letters, lower-cased, of its second part.
QString countryCode(const QString &localeName)
{
    // For pt_BR the second part is BR, which gives "br"; a name without an underscore gives an
    // empty string.
    return localeName.section(QLatin1Char('_'), 1, 1).left(2).toLower();
}

QPushButton *button(const QString &text, const QString &styleSheet)
{
    auto *button = new QPushButton(text);
    button->setStyleSheet(styleSheet);
    return button;
}

} // namespace

TranslationDialog::TranslationDialog()
    : QDialog(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // The window's texts are looked up in the Settings context, not in one named after this class.
    setWindowTitle(QCoreApplication::translate("Settings", "Create new translation"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("widg"));
    panel->setStyleSheet(QStringLiteral("#widg { background: palette(base); }"));
    auto *group = new QGroupBox(QCoreApplication::translate("Settings", "Select language"));
    group->setStyleSheet(QStringLiteral(
            "QGroupBox { border: 0; padding-left: 20px; padding-top: 20px; font-size: 15px; } "
            "QGroupBox::title { color: #018383; }"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(10);
    m_list = new MyListWidget;
    groupLayout->addWidget(m_list);
    (new QVBoxLayout(panel))->addWidget(group);
    layout->addWidget(panel);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(10);
    m_progress = new QLabel;
    QPushButton *ok = button(QCoreApplication::translate("Settings", "OK"),
                             QStringLiteral("padding: 7px 20px;"));
    QPushButton *cancel = button(QCoreApplication::translate("Settings", "Cancel"),
                                 QStringLiteral("padding: 7px 10px;"));
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    row->addWidget(m_progress);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);

    // Set before the window is shown, because run fetches the sprite ahead of exec and
    // setIconHelper ignores its data while this is false.
    m_open = true;
    fillLocales();
    connect(ok, &QPushButton::clicked, this, &TranslationDialog::createTranslation);
    connect(cancel, &QPushButton::clicked, this, &TranslationDialog::reject);
    connect(this, &QDialog::finished, this, &TranslationDialog::onTranslationDialogFinished);
    resize(750, 500);
}

void TranslationDialog::fillLocales()
{
    m_list->setHeaderLabels({QCoreApplication::translate("Settings", "Language"),
                             QCoreApplication::translate("Settings", "Country"),
                             QCoreApplication::translate("Settings", "English name"),
                             QCoreApplication::translate("Settings", "Locale string")});
    m_list->setMinimumHeight(420);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_list->setDragDropEnabled(false);
    // With sorting on, a row could move each time one of its texts is set.
    m_list->setSortingEnabled(false);
    {
        const QSignalBlocker blocker(m_list);
        QSet<QString> listed;
        const QList<QLocale> locales = QLocale::matchingLocales(
                QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry);
        for (const QLocale &locale : locales) {
            // The name holds language and country but no script, so several locales can share one:
            // Serbian in Cyrillic and in Latin script are both sr_RS. The set keeps the first of
            // them, and the "C" locale is left out.
            const QString name = locale.name();
            if (name == QLatin1String("C") || listed.contains(name))
                continue;
            listed.insert(name);
            auto *item = new MyListWidgetItem(m_list);
            item->setData(0, Qt::UserRole, locale);
            item->setText(0, locale.nativeLanguageName());
            item->setText(1, locale.nativeCountryName());
            item->setText(2,
                          QLocale::languageToString(locale.language()) + QLatin1String(" / ")
                                  + QLocale::countryToString(locale.country()));
            item->setText(3, name);
        }
    }
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(2, Qt::AscendingOrder);
    QHeaderView *header = m_list->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Columns 1 to 3 fit their contents and column 0 takes the width that is left. The last
    // section must not stretch as well, or it would compete for that width.
    for (int column = 1; column < 4; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setStretchLastSection(false);
}

// Noted after sorting, so that each code names the row that shows its locale.
QList<mympair> TranslationDialog::flagRows() const
{
    QList<mympair> rows;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        rows.append({countryCode(m_list->topLevelItem(row)->text(3)), row});
    return rows;
}

int TranslationDialog::run()
{
    // The window is not up yet during this download, so progress is switched off.
    setIconHelper(downloadSync(QStringLiteral("/images/lang/flags.gif"), false), flagRows());
    return exec();
}

void TranslationDialog::setIconHelper(const QByteArray &data, const QList<mympair> &lngs)
{
    if (!m_open)
        return;
    // A second call drops a decoder that is still at work, and its connection with it, so an older
    // sprite cannot arrive after a newer one.
    delete m_spriteDecoder;
    m_spriteDecoder = new PictureDecoder(this);
    // The list is captured by value: run passes a temporary that is gone by the time a later
    // decoded signal comes.
    connect(m_spriteDecoder,
            &PictureDecoder::decoded,
            this,
            [this, lngs](const PictureFraming::Picture &sprite) { showFlags(sprite, lngs); });
    m_spriteDecoder->decode(data, BoundedPicture::screenArea(screen()));
}

void TranslationDialog::showFlags(const PictureFraming::Picture &sprite, const QList<mympair> &lngs)
{
    // This runs from the decoder's own signal, so deleting it directly would destroy the sender
    // while it is still emitting. Clearing the pointer keeps setIconHelper from deleting it a
    // second time.
    m_spriteDecoder->deleteLater();
    m_spriteDecoder = nullptr;
    const QHash<QString, QImage> flags
            = FlagSprite::flags(sprite.isNull() ? QImage() : sprite.frames.first().image);
    for (const mympair &pair : lngs) {
        if (!m_open)
            return;
        // A code that is not in the sprite yields a null image, and its row then gets an empty
        // icon.
        const QImage flag = flags.value(pair.first);
        m_list->topLevelItem(pair.second)
                ->setIcon(0, flag.isNull() ? QIcon() : QIcon(QPixmap::fromImage(flag)));
    }
}

void TranslationDialog::createTranslation()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // OK with nothing selected does the same as Cancel.
    if (selected.isEmpty()) {
        reject();
        return;
    }
    // For pt_BR the files written are kavro_pt_BR.ts, kavro_www_pt_BR.ts, qt_pt.qm and
    // kavro_pt_BR.gif, the last fetched as br.gif. Qt's catalogue goes by language alone and the
    // flag by country alone.
    const QString locale = selected.first()->text(3);
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    const QString firstTemplate = Tools::appDirPath(QStringLiteral("kavro_") + locale + ".ts");
    const QList<QPair<QString, QString>> templates
            = {{QStringLiteral("/translations/kavro_lang.ts"), firstTemplate},
               {QStringLiteral("/translations/kavro_www.ts"),
                Tools::appDirPath(QStringLiteral("kavro_www_") + locale + ".ts")}};
    for (const auto &entry : templates) {
        QByteArray data = downloadSync(entry.first, true);
        if (!m_open)
            return;
        // Skipping before the file is opened matters, since opening truncates: a failed download
        // leaves an existing template untouched.
        if (data.isEmpty())
            continue;
        QFile file(entry.second);
        // The template's placeholder becomes the full locale name. The replacement edits data in
        // place, which is why it is not const.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data.replace("%LOCALE_ID%", locale.toUtf8()));
    }
    const QString qt = QStringLiteral("qt_") + language + ".qm";
    downloadToFile(QStringLiteral("/translations/qt/") + qt, Tools::appDirPath(qt));
    if (!m_open)
        return;
    downloadToFile(QStringLiteral("/images/lang/") + countryCode(locale) + ".gif",
                   Tools::appDirPath(QStringLiteral("kavro_") + locale + ".gif"));
    if (!m_open)
        return;
    DesktopServices::current()->showItem(firstTemplate);
    DesktopServices::current()->openUrl(QUrl(webUrl(QStringLiteral("/translations.html"))));
    accept();
}

// Empty for a failed download, a page in place of the file, or a file beyond MaxDownloadBytes.
QByteArray TranslationDialog::downloadSync(const QString &path, bool showProgress)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(webUrl(path))};
    request.setTransferTimeout(transferTimeoutMs());
    QEventLoop loop;
    QNetworkReply *reply = network.get(request);
    // Lets reject abort the transfer. The QPointer clears itself when the reply is deleted below.
    m_reply = reply;
    // Attached before the event loop runs, so the limit is in place before data is handled.
    const BoundedReply body(reply, MaxDownloadBytes);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (showProgress)
        connect(reply,
                &QNetworkReply::downloadProgress,
                this,
                &TranslationDialog::showDownloadProgress);
    // A reply that has already finished may not emit its signal again, and the loop would then
    // wait for ever.
    if (!reply->isFinished())
        loop.exec();
    // Taken while the reply still exists.
    const QByteArray data = body.succeeded() ? body.body() : QByteArray();
    delete reply;
    // An HTML page opens with a doctype declaration and is dropped here; an XML prolog begins with
    // other characters, so a .ts file passes.
    if (data.startsWith("<!"))
        return QByteArray();
    return data;
}

void TranslationDialog::downloadToFile(const QString &path, const QString &file)
{
    const QByteArray data = downloadSync(path, true);
    // As with the templates, a failed download must not truncate a file that is already there.
    if (data.isEmpty())
        return;
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(data);
}

void TranslationDialog::showDownloadProgress(qint64 received, qint64 total)
{
    // Qt reports a total of -1 when the size is unknown, and the label then keeps its last text.
    // Otherwise 300 of 1200 bytes shows 25%.
    if (total > 0)
        m_progress->setText(
                QCoreApplication::translate("Settings", "Downloading language files - %1%")
                        .arg(received * 100 / total));
}

// The window's close button ends up here as well, since QDialog turns a close into reject. The
// flag is cleared before the abort, so that code resuming after its download finds the window
// closed. With no transfer running the pointer is null and there is nothing to abort.
void TranslationDialog::reject()
{
    m_open = false;
    if (m_reply)
        m_reply->abort();
    QDialog::reject();
}

// Covers accept too, which does not pass through reject.
void TranslationDialog::onTranslationDialogFinished()
{
    m_open = false;
}

void TranslationDialog::setTransferTimeout(int ms)
{
    transferTimeoutMs() = ms;
}

QString selectTranslationFile(QWidget *parent,
                              const QString &caption,
                              const QString &folder,
                              const QString &filter)
{
    if (installedTranslationSelector())
        return installedTranslationSelector()(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void setTranslationFileSelector(const TranslationFileSelector &selector)
{
    installedTranslationSelector() = selector;
}
