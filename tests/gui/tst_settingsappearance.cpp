/*
 * Drives the appearance settings, the chart style editor and the language box through their
 * widgets, then checks the settings store, the emitted signals and the running application. A page
 * test seeds the store first, builds the page or dialog next, then changes a widget and reads the
 * result back, because the opening state comes from the store. The store, the application's style,
 * palette and translation, and one temporary folder are shared between tests; cleanup puts back
 * all of these but the folder. The save rule, the flag cells and the cutting of the flag sprite
 * are checked without a settings page, on plain values or picture bytes. Table-driven tests get
 * their rows from the slot of the same name ending in _data.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#include "core/tools.h"
#include "dialogs/chartstyleeditor.h"
#include "dialogs/chartstylesave.h"
#include "dialogs/flagsprite.h"
#include "dialogs/settings.h"
#include "dialogs/settingsappearancepage.h"
#include "dialogs/settingsgeneralpage.h"
#include "picturefixtures.h"
#include "popupchoice.h"
#include "recordingdesktopservices.h"
#include "settingshoststandin.h"
#include "settingspagefixture.h"
#include "widgets/boundedpicture.h"
#include "widgets/performancechart.h"
#include "widgets/picturedecoder.h"

namespace {

// The same store that the code under test reads and writes. Values must be set here before a page
// is built if its opening state is to show them.
QSettings *store()
{
    return Tools::instance()->settings();
}

QColor grey(int value)
{
    return QColor(value, value, value);
}

// Counts the language changes that reach a top-level window.
class LanguageSpy : public QWidget
{
public:
    // Tests zero or read this only after an event pass, since QApplication posts the change to
    // top-level windows instead of delivering it at once.
    int changes = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++changes;
        QWidget::changeEvent(event);
    }
};

// Sends the enter and the drop straight to the widget, without a real drag. Both calls are
// synchronous, so the mime data may live on the stack. The drop follows even if the enter was
// refused, so the widget's own drop handling must reject bad data too.
void dropOn(QWidget *widget, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
}

// A plain picture of 16 by 11 pixels, the size of one flag. QBuffer writes directly into the
// array, so the bytes are complete as soon as save returns.
QByteArray pngData(const QColor &colour)
{
    QImage image(16, 11, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The form with the Appearance page set up, as the dialog's opening leaves it.
struct AppearancePage : SettingsPageFixture
{
    // The host is handed over before setUp, so that it is already in place while the page is set
    // up.
    explicit AppearancePage(SettingsHost *host = nullptr)
    {
        form().page_7->setHost(host);
        setUp(form().page_7);
    }
};

// The form with the General page set up, which holds the language box.
struct GeneralPage : SettingsPageFixture
{
    GeneralPage() { setUp(form().page_2); }
};

} // namespace

// The Appearance page, the chart styles with their editor, and the language box.
class TestSettingsAppearance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here and calls cleanup after each data row, not
    // just after each function. The order matters where tests share files in the temporary folder.
    void initTestCase();
    void cleanup();
    void eachWidgetWritesThenTells_data();
    void eachWidgetWritesThenTells();
    void systemTabsOpenWithRoundnessDisabled();
    void themeInstallsOnTheNextPass();
    void paletteModifierGreysAndRestores();
    void failingStyleFactoryKeepsTheStyle();
    void saveRule_data();
    void saveRule();
    void boxesListEveryStyle();
    void editorAddsAUserStyle();
    void invalidStyleLeavesTheChart();
    void editorCancelRestoresTheChart();
    void flagCells_data();
    void flagCells();
    void flagsCutFromTheSprite_data();
    void flagsCutFromTheSprite();
    void languageBoxFilling_data();
    void languageBoxFilling();
    void downloadedFlagBeyondTheScreenLeftOut();
    void choosingALanguage_data();
    void choosingALanguage();
    void dropsOnTheLanguageBox_data();
    void dropsOnTheLanguageBox();
    void languageBoxKeysTouchNothing();

private:
    // Edits the style in the editor of the box's context menu and ends it with Save or Cancel.
    void editStyle(QComboBox *box, const std::function<QString(const QString &)> &edit, bool save);

    RecordingDesktopServices m_desktop;
    // Lives as long as the test object and is not emptied between tests. languageBoxFilling needs
    // kavro_fr_FR.qm to be absent, while choosingALanguage creates it, so the first must run
    // before the second.
    QTemporaryDir m_folder;
    // Object name of the style the run started with, which cleanup restores and the theme tests
    // compare against.
    QString m_startStyle;
};

void TestSettingsAppearance::initTestCase()
{
    Tools::instance()->installTranslators();
    // QSignalSpy keeps signal arguments as QVariants, which needs the enum to be a registered meta
    // type.
    qRegisterMetaType<Settings::SkinElement>();
    m_startStyle = QApplication::style()->objectName();
}

// Undoes what any row may have changed in the process. The store ends up empty, which later tests
// rely on when they count stored values or expect a key to be absent.
void TestSettingsAppearance::cleanup()
{
    // An empty function takes away the failing factory that failingStyleFactoryKeepsTheStyle
    // installs.
    SettingsAppearancePage::setStyleFactory({});
    if (QApplication::style()->objectName() != m_startStyle)
        QApplication::setStyle(m_startStyle);
    // Comes after the style is restored, because the standard palette is asked of whichever style
    // is current.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // choosingALanguage can leave Polish loaded, and other tests compare English texts.
    Tools::instance()->loadTranslations(QLocale::English, QString());
    store()->clear();
}

void TestSettingsAppearance::eachWidgetWritesThenTells_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("param");
    // For a check box, 0 means unchecked and any other value checked; for a slider it is the
    // position. The value must differ from the widget's opening state with an empty store, since
    // setting an unchanged value emits nothing and the test would see no signal.
    const auto row = [](const char *widget, int value, const char *key, int element, int param) {
        QTest::newRow(widget) << widget << value << QString("Appearance/") + key << element
                              << param;
    };
    row("transparentMainWindow", 0, "TransparentMainWindow", Settings::MainWindowTransparency, 0);
    row("systemTabs", 2, "SystemTabs", Settings::Tabs, 0);
    // Sliders pass their position on as the parameter, here 33, whereas the systemTabs box reports
    // the same element with 0.
    row("tabRoundness", 33, "TabRoundness", Settings::Tabs, 33);
    row("smallMenuIcons", 0, "SmallMenuIcons", Settings::SmallMenu, 0);
    // Checked boxes that do pass their state on send 2, which is Qt::Checked, although the store
    // receives a plain true.
    row("smallMenuDrag", 2, "DraggableSmallMenu", Settings::SmallMenuDraggable, 2);
    row("bigMenuIcons", 2, "BigMenuIcons", Settings::BigMenu, 2);
    row("systemListItems", 0, "SystemListItems", Settings::ListItems, 0);
    // Shares its element with systemListItems, so only the stored key tells the two apart.
    row("systemProgressBar", 2, "SystemProgressBar", Settings::ListItems, 0);
    row("transparentStatusBar", 2, "TransparentStatusBar", Settings::StatusBar, 0);
    row("performanceChartHeight", 100, "SpeedChartHeight", Settings::ChartHeight, 100);
    row("downloadChartNearTabs", 0, "DownloadChartNearTabs", Settings::DownloadChartNearTabs, 0);
    row("uploadChartNearTabs", 0, "UploadChartNearTabs", Settings::UploadChartNearTabs, 0);
}

// Changes one widget of a freshly opened dialog and expects one signal, with the new value already
// stored when it arrives.
void TestSettingsAppearance::eachWidgetWritesThenTells()
{
    QFETCH(QString, widget);
    QFETCH(int, value);
    QFETCH(QString, key);
    QFETCH(int, element);
    QFETCH(int, param);
    Settings dialog(nullptr, false);
    QList<QVariantList> seen;
    // Reads the store inside the slot, at the moment of the signal. A value written only
    // afterwards would be recorded here as missing and fail the comparison below.
    connect(&dialog, &Settings::updateAppearance, [&](Settings::SkinElement el, int p) {
        seen.append({int(el), p, store()->value(key)});
    });
    QWidget *target = dialog.findChild<QWidget *>(widget);
    if (auto *box = qobject_cast<QAbstractButton *>(target))
        box->setChecked(value != 0);
    else
        qobject_cast<QSlider *>(target)->setValue(value);

    // Sliders store the number and boxes a bool. For smallMenuDrag the row's 2 therefore becomes
    // true here, while the parameter is still compared with 2.
    const QVariant stored
            = qobject_cast<QSlider *>(target) ? QVariant(value) : QVariant(value != 0);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().at(0).toInt(), element);
    QCOMPARE(seen.first().at(1).toInt(), param);
    QCOMPARE(seen.first().at(2), stored);
    // The store was empty before the dialog opened, so a total of one also shows that opening it
    // wrote nothing of its own.
    QCOMPARE(SettingsPageFixture::storedValues().size(), 1);
}

void TestSettingsAppearance::systemTabsOpenWithRoundnessDisabled()
{
    store()->setValue("Appearance/SystemTabs", true);
    store()->setValue("Appearance/TabRoundness", 17);
    store()->setValue("Appearance/SpeedChartHeight", 60);
    AppearancePage pages;
    const Ui::SettingsClass &form = pages.form();
    // With system tabs on, the roundness slider and both its labels are disabled, yet the stored
    // 17 still shows as "17 px".
    for (QWidget *widget : {static_cast<QWidget *>(form.tabRoundness),
                            static_cast<QWidget *>(form.tabRoundnessLabel),
                            static_cast<QWidget *>(form.label_28)})
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    QCOMPARE(form.tabRoundnessLabel->text(), QString("17 px"));
    QCOMPARE(form.performanceChartHeightLabel->text(), QString("60 px"));
    // isHidden is true only for widgets hidden explicitly. The form is never shown, so isVisible
    // would be false for every widget and prove nothing.
    QVERIFY2(form.transparentMainWindow->isHidden(), "no composition here");
    QVERIFY(form.transparentStatusBar->isHidden());
    // Created after the page is set up, so the count of one below covers the unchecking alone and
    // shows that enabling the slider adds no signal.
    QSignalSpy appearance(form.page_7, &SettingsAppearancePage::updateAppearance);
    form.systemTabs->setChecked(false);
    QVERIFY(form.tabRoundness->isEnabled());
    QCOMPARE(appearance.count(), 1);
}

// The style comes on the next pass of the event loop, even when the dialog closed meanwhile.
void TestSettingsAppearance::themeInstallsOnTheNextPass()
{
    // A guarded pointer on the heap, because the dialog is deleted by hand while the style change
    // is still pending.
    QPointer<Settings> dialog = new Settings(nullptr, false);
    QComboBox *themes = dialog->form().appStyle;
    QVERIFY(themes->findText("Windows") >= 0);
    // With no theme stored the box shows the style in use, so this test needs a run that started
    // with Fusion.
    QCOMPARE(themes->currentText(), QString("Fusion"));
    themes->setCurrentText("Windows");
    QCOMPARE(store()->value("Main/ApplicationTheme").toString(), QString("Windows"));
    // The choice is stored at once, but the old style stays in place until events are processed.
    QCOMPARE(QApplication::style()->objectName(), m_startStyle);
    delete dialog;
    QCoreApplication::processEvents();
    // Style object names are lower case, unlike the keys listed in the box.
    QCOMPARE(QApplication::style()->objectName(), QString("windows"));

    Settings reopened(nullptr, false);
    QCOMPARE(reopened.form().appStyle->currentText(), QString("Windows"));
}

// Follows the window colour as the modifier moves from 20 to 40 and is then switched off. The
// expected greys are 89 + 20 = 109 and 89 + 40 = 129.
void TestSettingsAppearance::paletteModifierGreysAndRestores()
{
    store()->setValue("Main/ModifyPalette", true);
    store()->setValue("Main/PaletteModifier", 20);
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    QVERIFY(form.PaletteModifier->isEnabled());
    QCOMPARE(form.PaletteModifier->value(), 20);
    form.appStyle->setCurrentText("Windows");
    // The new style is installed on this pass, and the colours below depend on it.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::style()->objectName(), QString("windows"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), grey(89 + 20));
    form.PaletteModifier->setValue(40);
    // Unlike the style, the palette follows the slider at once, with no event pass in between.
    QCOMPARE(QApplication::palette().color(QPalette::Window), grey(89 + 40));
    QCOMPARE(form.downloadChartStyle->palette().color(QPalette::Window), grey(89 + 40));
    QCOMPARE(store()->value("Main/PaletteModifier").toInt(), 40);

    form.modifyPalette->setChecked(false);
    QVERIFY(!form.PaletteModifier->isEnabled());
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             QApplication::style()->standardPalette().color(QPalette::Window));
    QCOMPARE(store()->value("Main/ModifyPalette").toBool(), false);
    // Switching the modifier off keeps its last value, so the slider's 40 is still stored for the
    // next time.
    QCOMPARE(store()->value("Main/PaletteModifier").toInt(), 40);
}

void TestSettingsAppearance::failingStyleFactoryKeepsTheStyle()
{
    // Stands for a style that cannot be created. The choice must then leave both the running style
    // and the stored theme alone, even after the pass that would have installed it.
    SettingsAppearancePage::setStyleFactory([](const QString &) { return nullptr; });
    AppearancePage pages;
    pages.form().appStyle->setCurrentText("Windows");
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::style()->objectName(), m_startStyle);
    QVERIFY(!store()->contains("Main/ApplicationTheme"));
}

// Indexes count the 13 presets first, 0 to 12, and then the user styles, so with a, b and c the
// entry 14 is b, as 14 - 13 = 1. "other" is the entry selected in the other chart's box, which
// lists the same styles and must keep pointing at its own one when the list changes.
void TestSettingsAppearance::saveRule_data()
{
    QTest::addColumn<QStringList>("custom");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("other");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedCustom");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<bool>("selectLast");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("expectedOther");
    const QStringList abc = {"a", "b", "c"};
    // Thirteen presets; "preset" is the expanded text of the one edited.
    QTest::newRow("preset unchanged")
            << abc << 3 << 5 << "preset" << abc << false << false << 3 << 5;
    // A preset cannot be removed, so empty text leaves everything as it was.
    QTest::newRow("preset emptied") << abc << 3 << 5 << "" << abc << false << false << 3 << 5;
    // An edited preset stays in the list and its new text is appended as a user style. It becomes
    // the last entry, 13 + 4 - 1 = 16.
    QTest::newRow("preset changed")
            << abc << 3 << 14 << "d" << QStringList{"a", "b", "c", "d"} << true << true << 16 << 14;
    // A user style is replaced in place. The boxes need a reload, but the selection stays at 14.
    QTest::newRow("user style changed")
            << abc << 14 << 3 << "x" << QStringList{"a", "x", "c"} << true << false << 14 << 3;
    // Removing b leaves 13 + 2 = 15 entries, so the last one is 14. The other box was on a, before
    // the gap, and does not move.
    QTest::newRow("user style emptied, other below")
            << abc << 14 << 13 << "" << QStringList{"a", "c"} << true << true << 14 << 13;
    // The other box had selected the style that goes away, so it falls back to the first preset.
    QTest::newRow("user style emptied, other on it")
            << abc << 14 << 14 << "" << QStringList{"a", "c"} << true << true << 14 << 0;
    // c moves from 15 down to 14, and the other box follows it.
    QTest::newRow("user style emptied, other above")
            << abc << 14 << 15 << "" << QStringList{"a", "c"} << true << true << 14 << 14;
    // With no user style left, the last entry is the last preset, 12.
    QTest::newRow("last user style emptied")
            << QStringList{"a"} << 13 << 2 << "" << QStringList() << true << true << 12 << 2;
    // With nothing selected there is no entry to compare with or replace, so any text is added,
    // even one equal to a preset.
    QTest::newRow("no entry, text")
            << abc << -1 << 2 << "preset" << QStringList{"a", "b", "c", "preset"} << true << true
            << 16 << 2;
    QTest::newRow("no entry, empty") << abc << -1 << 2 << "" << abc << false << false << -1 << 2;
}

void TestSettingsAppearance::saveRule()
{
    QFETCH(QStringList, custom);
    QFETCH(int, index);
    QFETCH(int, other);
    QFETCH(QString, text);
    const ChartStyleSave::Outcome outcome
            = ChartStyleSave::apply(13, custom, index, other, text, "preset");
    QTEST(outcome.customStyles, "expectedCustom");
    QTEST(outcome.reload, "reload");
    QTEST(outcome.selectLast, "selectLast");
    QTEST(outcome.index, "expectedIndex");
    QTEST(outcome.otherIndex, "expectedOther");
}

void TestSettingsAppearance::boxesListEveryStyle()
{
    // Lies beyond the list, so the upload box opens with nothing selected.
    store()->setValue("Appearance/UploadChartStyle", 99);
    store()->setValue("Appearance/DownloadChartStyle", 4);
    SettingsHostStandIn host;
    Settings dialog(&host, false);
    const Ui::SettingsClass &form = dialog.form();
    for (QComboBox *box : {form.downloadChartStyle, form.uploadChartStyle}) {
        QCOMPARE(box->count(), 13);
        for (int i = 0; i < box->count(); ++i) {
            // Entries carry no text, only a picture of the style in a single size.
            QVERIFY(box->itemText(i).isEmpty());
            const QIcon icon = box->itemIcon(i);
            QVERIFY(!icon.isNull());
            QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(360, 45)});
        }
    }
    QCOMPARE(form.downloadChartStyle->currentIndex(), 4);
    QCOMPARE(form.uploadChartStyle->currentIndex(), -1);
    QVERIFY(Tools::instance()->registeredWidgetCount() >= 5);

    form.downloadChartStyle->setCurrentIndex(2);
    // speedChart(true) is the download chart and speedChart(false) the upload chart. The chart
    // receives the expanded text of the chosen preset.
    QCOMPARE(host.speedChart(true)->styleText(),
             PerformanceChart::expandStyle(PerformanceChart::presetStyles().at(2)));
    QCOMPARE(store()->value("Appearance/DownloadChartStyle").toInt(), 2);
    // The out-of-range value survives a change in the other box, so only the box that was used
    // writes its key.
    QCOMPARE(store()->value("Appearance/UploadChartStyle").toInt(), 99);
}

// Returns once the editor has been closed, so callers can check the outcome on the next line. The
// edit function receives the text the editor opened with and returns the text to put in its place.
void TestSettingsAppearance::editStyle(QComboBox *box,
                                       const std::function<QString(const QString &)> &edit,
                                       bool save)
{
    // Both answers are prepared before the menu is requested, because the menu and the modal
    // editor wait for input and nothing after the emit would run until they close.
    PopupChoice::chooseFromNextMenu("Edit");
    PopupChoice::onNextModal<ChartStyleEditor>([edit, save](ChartStyleEditor *editor) {
        auto *text = editor->findChild<QPlainTextEdit *>("styleEdit");
        text->setPlainText(edit(text->toPlainText()));
        editor->findChild<QPushButton *>(save ? "save" : "cancel")->click();
    });
    // Emitting the signal directly opens the menu without a real mouse click on the box.
    emit box->customContextMenuRequested(QPoint(5, 5));
}

void TestSettingsAppearance::editorAddsAUserStyle()
{
    store()->setValue("Appearance/DownloadChartStyle", 5);
    store()->setValue("Appearance/UploadChartStyle", 0);
    SettingsHostStandIn host;
    AppearancePage pages(&host);
    const Ui::SettingsClass &form = pages.form();
    form.uploadChartStyle->setCurrentIndex(3);
    const QString preset = PerformanceChart::expandStyle(PerformanceChart::presetStyles().at(3));
    QString opened;
    // Saves the text unchanged, which must add no user style, and records what the editor opened
    // with.
    editStyle(
            form.uploadChartStyle, [&](const QString &text) { return opened = text; }, true);
    QCOMPARE(opened, preset);
    QCOMPARE(form.uploadChartStyle->count(), 13);
    QCOMPARE(store()->value("Appearance/CustomChartStyles").toStringList(), QStringList());

    // Works on a copy, since replace changes the string it is called on.
    const auto recolour
            = [](const QString &text) { return QString(text).replace("white", "black"); };
    // Makes sure the preset contains the word. Otherwise the next save would be one without
    // changes and add nothing.
    QVERIFY(recolour(preset) != preset);
    editStyle(form.uploadChartStyle, recolour, true);
    for (QComboBox *box : {form.downloadChartStyle, form.uploadChartStyle})
        QCOMPARE(box->count(), 14);
    // The first user style follows the 13 presets, so its index is 13. The upload box moves to it,
    // while the download box keeps 5 through the reload.
    QCOMPARE(form.uploadChartStyle->currentIndex(), 13);
    QCOMPARE(form.downloadChartStyle->currentIndex(), 5);
    QCOMPARE(store()->value("Appearance/CustomChartStyles").toStringList(),
             QStringList{recolour(preset)});
    QCOMPARE(store()->value("Appearance/UploadChartStyle").toInt(), 13);
    QCOMPARE(store()->value("Appearance/DownloadChartStyle").toInt(), 5);

    // Emptied, the user style goes, and the box falls back to the last entry left.
    form.downloadChartStyle->setCurrentIndex(13);
    // Both boxes are on entry 13 when it is removed. The edited one goes to the last entry left,
    // 13 + 0 - 1 = 12, and the other one to 0.
    editStyle(
            form.uploadChartStyle, [](const QString &) { return QString(); }, true);
    QCOMPARE(form.uploadChartStyle->count(), 13);
    QCOMPARE(store()->value("Appearance/CustomChartStyles").toStringList(), QStringList());
    QCOMPARE(store()->value("Appearance/UploadChartStyle").toInt(), 12);
    QCOMPARE(store()->value("Appearance/DownloadChartStyle").toInt(), 0);
}

// The editor applies text to the chart as it is typed, but only if it parses, so the chart keeps
// the last valid style. Empty text counts as valid and clears the chart's style.
void TestSettingsAppearance::invalidStyleLeavesTheChart()
{
    SettingsHostStandIn host;
    PerformanceChart *chart = host.speedChart(true);
    const QString before = chart->styleText();
    ChartStyleEditor editor(chart, before);
    auto *text = editor.findChild<QPlainTextEdit *>("styleEdit");
    auto *status = editor.findChild<QLabel *>("styleStatus");
    // No verdict is shown until the text is first edited.
    QVERIFY(status->text().isEmpty());
    text->setPlainText("grid-background: {{{");
    // setPlainText signals the change synchronously, so the status can be read without an event
    // pass.
    QCOMPARE(status->text(), QString("Invalid style"));
    QCOMPARE(status->styleSheet(), QString("color: red;"));
    QCOMPARE(chart->styleText(), before);
    text->setPlainText(QString());
    QCOMPARE(status->text(), QString("Valid style"));
    QCOMPARE(status->styleSheet(), QString("color: green;"));
    QCOMPARE(chart->styleText(), QString());
}

void TestSettingsAppearance::editorCancelRestoresTheChart()
{
    SettingsHostStandIn host;
    AppearancePage pages(&host);
    PerformanceChart *chart = host.speedChart(false);
    pages.form().uploadChartStyle->setCurrentIndex(3);
    const QString before = chart->styleText();
    QString live;
    editStyle(
            pages.form().uploadChartStyle,
            [&](const QString &text) {
                const QString changed = QString(text).replace("white", "black");
                live = changed;
                return changed;
            },
            false);
    // Confirms that the edit differs from the original text; otherwise finding the old style below
    // would say nothing about Cancel.
    QVERIFY(live != before);
    QCOMPARE(chart->styleText(), before);
    // Once the editor is gone, the chart must be caching its background.
    QCOMPARE(chart->cacheMode(), QGraphicsView::CacheBackground);
    QVERIFY(!store()->contains("Appearance/CustomChartStyles"));
}

// Cells are 16 by 11 pixels, 15 to a row in the 240 pixel wide sprite. "zw" at (48, 176) is column
// 3 of row 16, that is 16 * 15 + 3 = 243, the last of the 244 codes when counted from 0. An
// unknown code gives (-1, -1).
void TestSettingsAppearance::flagCells_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QPoint>("cell");
    QTest::newRow("ad") << "ad" << QPoint(0, 0);
    QTest::newRow("az") << "az" << QPoint(0, 11);
    QTest::newRow("de") << "de" << QPoint(160, 33);
    QTest::newRow("pl") << "pl" << QPoint(144, 121);
    QTest::newRow("zw") << "zw" << QPoint(48, 176);
    QTest::newRow("xx") << "xx" << QPoint(-1, -1);
}

void TestSettingsAppearance::flagCells()
{
    QFETCH(QString, code);
    QCOMPARE(FlagSprite::countryCodes().size(), 244);
    QTEST(FlagSprite::cell(code), "cell");
}

void TestSettingsAppearance::flagsCutFromTheSprite_data()
{
    QTest::addColumn<QByteArray>("sprite");
    QTest::addColumn<QRgb>("first");
    const QRgb red = qRgb(200, 0, 0);
    // Fully transparent, so a flag that was left blank can be told from one decoded to opaque
    // black.
    const QRgb blank = qRgba(0, 0, 0, 0);
    const QSize huge(16000, 16000);
    // Only a frame of 1 by 1 pixel is coloured, in the top left corner, which is why the test
    // reads just pixel (0, 0) of the first flag.
    QTest::newRow("sprite") << PictureFixtures::gif(QSize(240, 187), QSize(1, 1), red) << red;
    // Declares 16000 * 16000 = 256 million pixels although its frame holds a single one, so the
    // declared size alone must stop it.
    QTest::newRow("beyond the screen") << PictureFixtures::gif(huge, QSize(1, 1), red) << blank;
    QTest::newRow("frame beyond a zero screen")
            << PictureFixtures::gif(QSize(0, 0), huge, red) << blank;
    // Black pixels, were the PNG inside decoded.
    QTest::newRow("codes standing for millions of pixels")
            << PictureFixtures::gifGrowingStrings(1) << blank;
    // The icon itself gives 16 by 16, while the PNG inside is 16000 pixels wide, so checking the
    // outer size is not enough.
    QTest::newRow("icon beyond the screen")
            << PictureFixtures::icon(QSize(16, 16), PictureFixtures::png(QSize(16000, 2), true))
            << blank;
}

// The first flag holds the sprite's top left pixel; a sprite that declares more than the screen
// holds, or asks for more work than its pixels need, is never decoded, and every flag stays
// blank.
void TestSettingsAppearance::flagsCutFromTheSprite()
{
    QFETCH(QByteArray, sprite);
    PictureDecoder decoder;
    // Connected before decoding starts, so that the answer cannot be missed. It arrives through
    // the event loop, which wait runs for up to 15 seconds.
    QSignalSpy decoded(&decoder, &PictureDecoder::decoded);
    decoder.decode(sprite, BoundedPicture::screenArea(QGuiApplication::primaryScreen()));
    QVERIFY(decoded.wait(15000));
    const PictureFraming::Picture picture
            = decoded.first().first().value<PictureFraming::Picture>();
    // A refused picture is passed on as a null image, and flags must still return an entry of full
    // size for each of the 244 codes.
    const QHash<QString, QImage> flags
            = FlagSprite::flags(picture.isNull() ? QImage() : picture.frames.first().image);
    QCOMPARE(flags.size(), 244);
    const QImage first = flags.value("ad");
    QCOMPARE(first.size(), QSize(16, 11));
    QTEST(first.pixel(0, 0), "first");
}

// The box holds English at 0 and Polish at 1; a stored path to an existing file adds a third
// entry. A path whose file is missing adds nothing and falls back to English.
void TestSettingsAppearance::languageBoxFilling_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_GB") << "en_GB" << 2 << 0 << QLocale(QLocale::English).nativeLanguageName();
    QTest::newRow("pl_PL") << "pl_PL" << 2 << 1 << "polski";
    QTest::newRow("existing file") << "kavro_de_DE.qm" << 3 << 2 << "Deutsch";
    QTest::newRow("missing file") << "kavro_fr_FR.qm" << 2 << 0
                                  << QLocale(QLocale::English).nativeLanguageName();
}

void TestSettingsAppearance::languageBoxFilling()
{
    QFETCH(QString, stored);
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QString, text);
    const QString qm = m_folder.filePath("kavro_de_DE.qm");
    // Creates an empty file that closes at once. As it has no content, the entry's text "Deutsch"
    // can come only from the language code in its name.
    QFile(qm).open(QIODevice::WriteOnly);
    // The flag lies beside the translation under the same base name. It holds PNG data in spite of
    // its ending, so it must be recognised by its content.
    QFile gif(m_folder.filePath("kavro_de_DE.gif"));
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.write(pngData(Qt::red));
    gif.close();
    const QString value = stored.endsWith(".qm") ? m_folder.filePath(stored) : stored;
    store()->setValue("Main/Language", value);
    // Taken after the language is stored, so the comparison below shows that filling the box
    // writes nothing.
    const QVariantMap before = SettingsPageFixture::storedValues();
    LanguageSpy spy;
    spy.show();

    GeneralPage pages;
    QComboBox *box = pages.form().language;
    QCOMPARE(box->count(), count);
    QCOMPARE(box->currentIndex(), current);
    QCOMPARE(box->currentText(), text);
    QCOMPARE(box->itemData(0), QVariant(QLocale(QLocale::English)));
    QCOMPARE(box->itemData(1), QVariant(QLocale(QLocale::Polish)));
    if (count == 3) {
        QCOMPARE(box->itemData(2).toString(), value);
    }
    // Delivers any language change still in the queue; without this pass a count of zero would
    // prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(spy.changes, 0);
    QCOMPARE(SettingsPageFixture::storedValues(), before);
    // Decoded apart from the window, the flag shows a moment later.
    if (count == 3) {
        QTRY_VERIFY(!box->itemIcon(2).isNull());
        QCOMPARE(box->itemIcon(2).pixmap(16, 11).toImage().pixelColor(4, 4), QColor(Qt::red));
    }
}

// A downloaded flag is decoded apart from the window, within the screen: one that declares
// gigabytes of pixels gives no icon.
void TestSettingsAppearance::downloadedFlagBeyondTheScreenLeftOut()
{
    const QString qm = m_folder.filePath("kavro_de_DE.qm");
    QFile(qm).open(QIODevice::WriteOnly);
    // Opening for writing truncates, so this replaces the small red flag that languageBoxFilling
    // leaves under the same name.
    QFile gif(m_folder.filePath("kavro_de_DE.gif"));
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.write(PictureFixtures::gif(QSize(16000, 16000), QSize(1, 1), qRgb(200, 0, 0)));
    gif.close();
    store()->setValue("Main/Language", qm);

    GeneralPage pages;
    // The page lets its decoder go once it has answered.
    const QPointer<PictureDecoder> decoder = pages.form().page_2->findChild<PictureDecoder *>();
    // Has to be found before events are processed. A null pointer here would let the wait below
    // succeed without any decoding.
    QVERIFY(decoder);
    // Once the decoder is gone no icon can arrive later, so the missing icon below is final and
    // not just early.
    QTRY_VERIFY(decoder.isNull());
    QCOMPARE(pages.form().language->count(), 3);
    QVERIFY(pages.form().language->itemIcon(2).isNull());
}

// "general" is the expected text of the first entry in the page list. The chosen file is empty and
// translates nothing, so that row keeps the English text, and its "file" is replaced by the real
// path in the test.
void TestSettingsAppearance::choosingALanguage_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("general");
    QTest::newRow("Polish") << "en_US" << 1 << "pl_PL"
                            << "Ogólne";
    QTest::newRow("English") << "pl_PL" << 0 << "en_US"
                             << "General";
    QTest::newRow("file") << "en_US" << 2 << "file"
                          << "General";
}

void TestSettingsAppearance::choosingALanguage()
{
    QFETCH(QString, start);
    QFETCH(int, choice);
    QFETCH(QString, expected);
    QFETCH(QString, general);
    const QString qm = m_folder.filePath("kavro_fr_FR.qm");
    QFile(qm).open(QIODevice::WriteOnly);
    if (expected == "file")
        expected = qm;
    store()->setValue("Main/Language", start);
    // A setting from another page, which must still be selected after the form has been
    // retranslated.
    store()->setValue("Connection/Proxy/Type", 1);
    Tools::instance()->loadTranslations(QLocale(start), QString());
    LanguageSpy spy;
    spy.show();
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    // Delivers the changes posted while the starting language was loaded. With the counter then
    // zeroed, later ones come from the choice itself.
    QCoreApplication::processEvents();
    spy.changes = 0;
    QVariantMap before = SettingsPageFixture::storedValues();

    // The third entry does not exist until a file is dropped, so this row reaches it that way.
    if (choice == 2)
        dropOn(form.language, {QUrl::fromLocalFile(qm)});
    else
        form.language->setCurrentIndex(choice);
    QCOMPARE(store()->value("Main/Language").toString(), expected);
    // The page list is already translated when the choice returns, while other windows hear of it
    // on a later pass, hence the wait below.
    QCOMPARE(form.listWidget->item(0)->text(), general);
    QCOMPARE(form.proxyType->currentIndex(), 1);
    QTRY_VERIFY(spy.changes > 0);
    QVariantMap after = SettingsPageFixture::storedValues();
    // The language is the one value allowed to differ, so retranslating must not write any other
    // widget's state to the store.
    before.remove("Main/Language");
    after.remove("Main/Language");
    QCOMPARE(after, before);
}

// Only paths are built here; the test itself creates the folder and the one file. The subfolder
// keeps these names apart from the files of the earlier tests.
void TestSettingsAppearance::dropsOnTheLanguageBox_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("added");
    QTest::newRow("local file") << QUrl::fromLocalFile(m_folder.filePath("t/kavro_de_DE.qm"))
                                << true;
    QTest::newRow("missing file") << QUrl::fromLocalFile(m_folder.filePath("t/kavro_it_IT.qm"))
                                  << false;
    // Has the same file name as the accepted row, so the only ground for refusing it is that the
    // address is not local.
    QTest::newRow("not local") << QUrl("http://example.invalid/kavro_de_DE.qm") << false;
}

void TestSettingsAppearance::dropsOnTheLanguageBox()
{
    QFETCH(QUrl, url);
    QFETCH(bool, added);
    QVERIFY(QDir().mkpath(m_folder.filePath("t")));
    QFile(m_folder.filePath("t/kavro_de_DE.qm")).open(QIODevice::WriteOnly);
    GeneralPage pages;
    QComboBox *box = pages.form().language;
    const QVariantMap before = SettingsPageFixture::storedValues();
    dropOn(box, {url});
    // A refused drop leaves the entries, the selection and the store untouched.
    if (!added) {
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(SettingsPageFixture::storedValues(), before);
        return;
    }
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(box->currentText(), QString("Deutsch"));
    QCOMPARE(box->currentData().toString(), url.toLocalFile());
    // The built-in entries hold a QLocale instead, so the type of the datum tells the two kinds
    // apart.
    QVERIFY2(box->currentData().type() == QVariant::String, "a file's datum is its path");
    QCOMPARE(store()->value("Main/Language").toString(), url.toLocalFile());
}

void TestSettingsAppearance::languageBoxKeysTouchNothing()
{
    Settings dialog(nullptr, false);
    dialog.show();
    // The window has to be on screen before the box can take the focus and the keys.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QComboBox *box = dialog.form().language;
    box->setFocus();
    const QVariantMap before = SettingsPageFixture::storedValues();
    QTest::keyClick(box, Qt::Key_Delete);
    // Escape must not close the dialog while the box has the focus.
    QTest::keyClick(box, Qt::Key_Escape);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    // Gives any action the keys may have queued a chance to run before the state is compared.
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(SettingsPageFixture::storedValues(), before);
}

// The test class is defined in a .cpp file, so the moc output for its Q_OBJECT is included below,
// after the definition it needs.
QTEST_MAIN(TestSettingsAppearance)
#include "tst_settingsappearance.moc"
