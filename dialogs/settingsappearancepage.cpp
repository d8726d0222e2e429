/*
 * Fills the form's appearance widgets from the settings store and carries changes back: a slot
 * stores the new value and signals it, or applies it straight to the application or a speed chart.
 * Setting widgets in load() can fire the same slots, so storing and announcing wait for isReady(),
 * while labels and enabled states follow regardless. A chart style is stored as an index into the
 * presets followed by the custom styles, an order that both style boxes, styleAt() and the stored
 * numbers share. A theme change is applied from the event loop and may outlive the page.
 */
#include "dialogs/settingsappearancepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "dialogs/chartstyleeditor.h"
#include "dialogs/chartstylesave.h"
#include "dialogs/settings.h"
#include "dialogs/settingshost.h"
#include "widgets/glass.h"
#include "widgets/performancechart.h"
#include "ui_settings.h"

namespace {

// Holds the replaceable factory in a function-local static, built on first use; the reference
// returned lets setStyleFactory() assign to it.
SettingsAppearancePage::StyleFactory &styleFactory()
{
    static SettingsAppearancePage::StyleFactory factory;
    return factory;
}

QStyle *createStyle(const QString &name)
{
    // An empty std::function tests false, which is how clearing the factory leads back to Qt's
    // own. Either way the result may be null for an unknown name, so the caller has to check it.
    return styleFactory() ? styleFactory()(name) : QStyleFactory::create(name);
}

// The chart in a preview of each style, and in the editor's live preview.
const int PreviewSamples[] = {450, 500, 512, 498, 485, 500, 470, 532, 320, 160, 200, 20,  0,
                              0,   0,   0,   50,  100, 0,   450, 500, 512, 498, 485, 500, 470,
                              532, 450, 500, 512, 498, 485, 500, 470, 532, 0,   0,   0,   0};

// The value under either key is a position in the style boxes, not the style's text.
QString chartStyleKey(bool download)
{
    return download ? Key::AppearanceDownloadChartStyle : Key::AppearanceUploadChartStyle;
}

// No background cache while a chart's style changes, so the new look shows at once.
void restyleChart(PerformanceChart *chart, const QString &text)
{
    chart->setCacheMode(QGraphicsView::CacheNone);
    ChartStyleEditor::showStyle(chart, text);
    chart->setCacheMode(QGraphicsView::CacheBackground);
}

} // namespace

void SettingsAppearancePage::setStyleFactory(const StyleFactory &factory)
{
    styleFactory() = factory;
}

void SettingsAppearancePage::load()
{
    fillThemes();
    const bool modify = Tools::store()->value(Key::MainModifyPalette, false).toBool();
    ui().modifyPalette->setChecked(modify);
    // Set here as well as in the slot, because setChecked() emits nothing when the box already has
    // that state, and the slider would then keep the form's enabled state.
    ui().PaletteModifier->setEnabled(modify);
    ui().PaletteModifier->setValue(Tools::store()->value(Key::MainPaletteModifier, 0).toInt());
    const QList<QPair<QCheckBox *, QPair<QString, bool>>> boxes
            = {{ui().systemListItems, {Key::AppearanceSystemListItems, true}},
               {ui().systemProgressBar, {Key::AppearanceSystemProgressBar, false}},
               {ui().transparentStatusBar, {Key::AppearanceTransparentStatusBar, false}},
               {ui().transparentMainWindow, {Key::AppearanceTransparentMainWindow, true}},
               {ui().smallMenuIcons, {Key::AppearanceSmallMenuIcons, true}},
               {ui().smallMenuDrag, {Key::AppearanceDraggableSmallMenu, false}},
               {ui().downloadChartNearTabs, {Key::AppearanceDownloadChartNearTabs, true}},
               {ui().uploadChartNearTabs, {Key::AppearanceUploadChartNearTabs, true}},
               {ui().bigMenuIcons, {Key::AppearanceBigMenuIcons, false}},
               {ui().systemTabs, {Key::AppearanceSystemTabs, false}}};
    // The second value of the inner pair is the default for a key not yet stored.
    for (const auto &box : boxes)
        box.first->setChecked(Tools::store()->value(box.second.first, box.second.second).toBool());
    ui().tabRoundness->setValue(Tools::store()->value(Key::AppearanceTabRoundness, 10).toInt());
    ui().performanceChartHeight->setValue(
            Tools::store()->value(Key::AppearanceSpeedChartHeight, 24).toInt());

    m_presetChartStyles = PerformanceChart::presetStyles();
    m_customChartStyles = Tools::store()->value(Key::AppearanceCustomChartStyles).toStringList();
    // The boxes must have their items before the stored index is set below, since an index beyond
    // the item count selects nothing.
    loadChartStyles(false, false);
    for (bool download : {true, false})
        chartStyleBox(download)->setCurrentIndex(
                Tools::store()->value(chartStyleKey(download), 0).toInt());
    for (QComboBox *box : {ui().downloadChartStyle, ui().uploadChartStyle})
        connect(box,
                &QWidget::customContextMenuRequested,
                this,
                &SettingsAppearancePage::editChartStyleContextMenu);
    // Without composition the two transparency boxes are hidden but keep the state loaded above,
    // and their stored values stay as they are.
    if (!isCompositionEnabled()) {
        ui().transparentMainWindow->hide();
        ui().transparentStatusBar->hide();
    }
}

// This platform's factory offers no themes of another name to show.
void SettingsAppearancePage::fillThemes()
{
    QStringList names = QStyleFactory::keys();
    names.removeAll(QStringLiteral("GTK+"));
    const QString theme
            = Tools::store()->value(Key::MainApplicationTheme, QStringLiteral("Fusion")).toString();
    ui().appStyle->addItems(names);
    // A stored theme that is not among the names gives -1, which leaves the box without a
    // selection.
    ui().appStyle->setCurrentIndex(names.indexOf(theme));
}

void SettingsAppearancePage::on_appStyle_currentIndexChanged(int)
{
    if (!isReady())
        return;
    const QString name = ui().appStyle->currentText();
    QStyle *style = createStyle(name);
    // A name the factory cannot build is neither applied nor stored, so the former theme stays in
    // force.
    if (!style)
        return;
    // Outside the box's own signal, and on even when the dialog closes meanwhile.
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    // Turns null when the page is deleted before the timer fires, which applyStyleLater() then
    // sees as a null page.
    const QPointer<SettingsAppearancePage> page(this);
    // Connected without a context object, so deleting the page does not cut the connection. The
    // timer has no parent either and deletes itself after its single shot.
    connect(timer, &QTimer::timeout, [timer, style, page, name] {
        applyStyleLater(style, page, name);
        timer->deleteLater();
    });
    timer->start(0);
    Tools::store()->setValue(Key::MainApplicationTheme, name);
}

// Static, with everything it needs passed in or read from the store, because the page and its form
// may be gone by now; page is null in that case.
void SettingsAppearancePage::applyStyleLater(QStyle *style,
                                             SettingsAppearancePage *page,
                                             const QString &name)
{
    // QApplication takes ownership of the style. It goes first, and the palette set next is the
    // new style's own, so a modifier is applied to that one and not to the former theme's.
    QApplication::setStyle(style);
    const QPalette standard = style->standardPalette();
    QApplication::setPalette(standard);
    Tools::instance()->applyWidgetStyles(standard);
    // Read from the store rather than from the check box, which may no longer exist.
    if (Tools::store()->value(Key::MainModifyPalette, false).toBool())
        Tools::applyPalette(QApplication::palette(),
                            Tools::store()->value(Key::MainPaletteModifier, 0).toInt(),
                            name.contains(QLatin1String("Windows ")));
    if (page)
        emit page->paletteChanged();
}

// Serves both the check box being turned on and the slider being moved; storing the value is left
// to the callers.
void SettingsAppearancePage::applyPaletteModifier(int value)
{
    Tools::applyPalette(QApplication::palette(),
                        value,
                        ui().appStyle->currentText().contains(QLatin1String("Windows ")));
    emit paletteChanged();
}

void SettingsAppearancePage::on_modifyPalette_stateChanged(int state)
{
    // Ahead of the readiness check, so the slider follows the box during loading too.
    ui().PaletteModifier->setEnabled(state != 0);
    if (!isReady())
        return;
    Tools::store()->setValue(Key::MainModifyPalette, state != 0);
    if (state != 0) {
        applyPaletteModifier(ui().PaletteModifier->value());
        return;
    }
    // Turning the modifier off clears the application-wide style sheet and goes back to the
    // current style's standard palette. The stored modifier value is left alone, so turning the
    // box on again applies the slider's value.
    qApp->setStyleSheet(QString());
    const QPalette standard = QApplication::style()->standardPalette();
    QApplication::setPalette(standard);
    Tools::instance()->applyWidgetStyles(standard);
    emit paletteChanged();
}

void SettingsAppearancePage::on_PaletteModifier_valueChanged(int value)
{
    if (!isReady())
        return;
    applyPaletteModifier(value);
    Tools::store()->setValue(Key::MainPaletteModifier, value);
}

// The common path of the look settings. The element travels as the int of a Settings::SkinElement:
// a roundness of 12 stores 12 and emits updateAppearance(6, 12), 6 being Tabs.
void SettingsAppearancePage::writeAppearance(const QString &key,
                                             const QVariant &value,
                                             int element,
                                             int param)
{
    if (!isReady())
        return;
    // Stored before the signal, so a directly connected receiver that reads the store finds the
    // new value.
    Tools::store()->setValue(key, value);
    emit updateAppearance(element, param);
}

void SettingsAppearancePage::on_transparentMainWindow_stateChanged(int state)
{
    // The store gets a bool, but the signal carries the raw check state, which is 2 for a checked
    // box and 0 for a cleared one. A receiver should test for non-zero, not for 1.
    writeAppearance(Key::AppearanceTransparentMainWindow,
                    state != 0,
                    Settings::MainWindowTransparency,
                    state);
}

void SettingsAppearancePage::on_systemTabs_stateChanged(int state)
{
    // The roundness controls work the other way round from the box: they are usable while the
    // program draws its own tabs, that is at state 0.
    for (QWidget *widget : {static_cast<QWidget *>(ui().tabRoundness),
                            static_cast<QWidget *>(ui().tabRoundnessLabel),
                            static_cast<QWidget *>(ui().label_28)})
        widget->setEnabled(state == 0);
    writeAppearance(Key::AppearanceSystemTabs, state != 0, Settings::Tabs, 0);
}

void SettingsAppearancePage::on_tabRoundness_valueChanged(int value)
{
    // The label is set before the readiness check inside writeAppearance(), so a value loaded into
    // the slider shows its pixels as well.
    ui().tabRoundnessLabel->setText(QString::number(value) + QLatin1String(" px"));
    writeAppearance(Key::AppearanceTabRoundness, value, Settings::Tabs, value);
}

void SettingsAppearancePage::on_smallMenuIcons_stateChanged(int state)
{
    writeAppearance(Key::AppearanceSmallMenuIcons, state != 0, Settings::SmallMenu, state);
}

void SettingsAppearancePage::on_smallMenuDrag_stateChanged(int state)
{
    writeAppearance(
            Key::AppearanceDraggableSmallMenu, state != 0, Settings::SmallMenuDraggable, state);
}

void SettingsAppearancePage::on_bigMenuIcons_stateChanged(int state)
{
    writeAppearance(Key::AppearanceBigMenuIcons, state != 0, Settings::BigMenu, state);
}

void SettingsAppearancePage::on_systemListItems_stateChanged(int state)
{
    writeAppearance(Key::AppearanceSystemListItems, state != 0, Settings::ListItems, 0);
}

void SettingsAppearancePage::on_systemProgressBar_stateChanged(int state)
{
    // Announces the same element as the list item box, with the same parameter 0, so the signal
    // alone does not tell which of the two settings changed.
    writeAppearance(Key::AppearanceSystemProgressBar, state != 0, Settings::ListItems, 0);
}

void SettingsAppearancePage::on_transparentStatusBar_stateChanged(int state)
{
    writeAppearance(Key::AppearanceTransparentStatusBar, state != 0, Settings::StatusBar, 0);
}

void SettingsAppearancePage::on_performanceChartHeight_valueChanged(int value)
{
    ui().performanceChartHeightLabel->setText(QString::number(value) + QLatin1String(" px"));
    writeAppearance(Key::AppearanceSpeedChartHeight, value, Settings::ChartHeight, value);
}

void SettingsAppearancePage::on_downloadChartNearTabs_stateChanged(int state)
{
    writeAppearance(Key::AppearanceDownloadChartNearTabs,
                    state != 0,
                    Settings::DownloadChartNearTabs,
                    state);
}

void SettingsAppearancePage::on_uploadChartNearTabs_stateChanged(int state)
{
    writeAppearance(
            Key::AppearanceUploadChartNearTabs, state != 0, Settings::UploadChartNearTabs, state);
}

// Chart styles

QComboBox *SettingsAppearancePage::chartStyleBox(bool download) const
{
    return download ? ui().downloadChartStyle : ui().uploadChartStyle;
}

// Maps a box index to a style text: with 10 presets, index 12 is the custom style at position 2.
// An index outside both lists, such as -1 for no selection, is handed to
// PerformanceChart::styleAt().
QString SettingsAppearancePage::styleAt(int index) const
{
    const QStringList styles = m_presetChartStyles + m_customChartStyles;
    return index >= 0 && index < styles.size() ? styles.at(index)
                                               : PerformanceChart::styleAt(index);
}

void SettingsAppearancePage::loadChartStyles(bool selectLast, bool download)
{
    QComboBox *downloads = ui().downloadChartStyle;
    QComboBox *uploads = ui().uploadChartStyle;
    {
        // Clearing and refilling moves the current index to -1 and then to 0; unblocked, the slots
        // would store such passing values as the user's choice.
        const QSignalBlocker blockDownloads(downloads), blockUploads(uploads);
        const int downloadIndex = downloads->currentIndex();
        const int uploadIndex = uploads->currentIndex();
        downloads->clear();
        uploads->clear();
        // One chart serves for the previews: it gets the samples once, then is restyled and
        // grabbed for each item. It is destroyed at the end of this block.
        PerformanceChart preview(this, 360, 45, true);
        preview.setCacheMode(QGraphicsView::CacheNone);
        for (int sample : PreviewSamples)
            preview.addValue(sample);
        const int count = m_presetChartStyles.size() + m_customChartStyles.size();
        for (int i = 0; i < count; ++i) {
            preview.setStyle(PerformanceChart::expandStyle(styleAt(i)));
            const QIcon icon(preview.grab());
            downloads->addItem(icon, QString());
            uploads->addItem(icon, QString());
        }
        // A newly added style is last in the list: with 13 styles and a download style added, the
        // download box goes to 12 and the upload box keeps its index.
        downloads->setCurrentIndex(selectLast && download ? count - 1 : downloadIndex);
        uploads->setCurrentIndex(selectLast && !download ? count - 1 : uploadIndex);
    }
    if (!isReady())
        return;
    // The blocked signals did not reach the slots, so they are called by hand to redraw both
    // charts and store both indexes.
    on_downloadChartStyle_currentIndexChanged(downloads->currentIndex());
    on_uploadChartStyle_currentIndexChanged(uploads->currentIndex());
}

void SettingsAppearancePage::chooseChartStyle(bool download, int index)
{
    // An index of -1 means that the box has no selection; the stored choice then stays.
    if (!isReady() || index < 0)
        return;
    // Without a host there is no chart to restyle, but the choice is still stored.
    if (m_host)
        restyleChart(m_host->speedChart(download), PerformanceChart::expandStyle(styleAt(index)));
    Tools::store()->setValue(chartStyleKey(download), index);
}

void SettingsAppearancePage::on_downloadChartStyle_currentIndexChanged(int index)
{
    chooseChartStyle(true, index);
}

void SettingsAppearancePage::on_uploadChartStyle_currentIndexChanged(int index)
{
    chooseChartStyle(false, index);
}

void SettingsAppearancePage::editChartStyleContextMenu(const QPoint &pos)
{
    // One slot serves both boxes and tells them apart by sender(), so it has to be reached through
    // the signal; a direct call from outside a slot finds no box and returns.
    auto *box = qobject_cast<QComboBox *>(sender());
    if (!box || !m_host)
        return;
    QMenu menu(box);
    const QAction *edit = menu.addAction(QIcon(QStringLiteral(":/Kavro/edit")), tr("Edit"));
    // A menu dismissed without a choice returns null, which differs from the action too.
    if (menu.exec(box->mapToGlobal(pos)) != edit)
        return;
    // The editor runs an event loop of its own, in which the dialog could be closed and deleted
    // under this slot. The two signals mark that span and have to stay paired.
    emit waitStarted();
    editChartStyle(box == ui().downloadChartStyle);
    emit waitEnded();
}

void SettingsAppearancePage::editChartStyle(bool download)
{
    // Needs a host; the context menu slot has checked for one.
    PerformanceChart *chart = m_host->speedChart(download);
    chart->setCacheMode(QGraphicsView::CacheNone);
    // Kept so that a cancelled edit can be undone, as the editor works on the main window's live
    // chart. For the same reason an accepted style is read back from the chart.
    const QString start = chart->styleText();
    ChartStyleEditor editor(chart, start);
    if (editor.exec() == QDialog::Accepted)
        saveChartStyle(download, chart->styleText());
    else
        ChartStyleEditor::showStyle(chart, start);
    chart->setCacheMode(QGraphicsView::CacheBackground);
}

void SettingsAppearancePage::saveChartStyle(bool download, const QString &text)
{
    QComboBox *box = chartStyleBox(download);
    QComboBox *other = chartStyleBox(!download);
    const int presets = m_presetChartStyles.size();
    const int index = box->currentIndex();
    // Stays empty when the selection is a custom style or there is none. A preset is expanded
    // first, the form in which it was shown on the chart.
    const QString preset = index >= 0 && index < presets
            ? PerformanceChart::expandStyle(m_presetChartStyles.at(index))
            : QString();
    const ChartStyleSave::Outcome outcome = ChartStyleSave::apply(
            presets, m_customChartStyles, index, other->currentIndex(), text, preset);
    // Has to be replaced before the reload, which counts and draws the styles from this list.
    m_customChartStyles = outcome.customStyles;
    if (outcome.reload) {
        loadChartStyles(outcome.selectLast, download);
        // Signals are live again here, so if this moves the other box, its slot restyles that
        // chart and stores the index.
        other->setCurrentIndex(outcome.otherIndex);
    }
    Tools::store()->setValue(Key::AppearanceCustomChartStyles, m_customChartStyles);
    // A negative index leaves the stored choice untouched.
    if (outcome.index >= 0)
        Tools::store()->setValue(chartStyleKey(download), outcome.index);
}
