/*
 * Pixel tests for how a list's delegate draws progress bars, selection and focus. Each test starts
 * from a fresh two-row list and cleared settings, changes a setting or a cell's data, then grabs
 * the list's viewport and compares single pixels with texture pixels or fixed colours. One test
 * also lets a delegate paint straight into an image, with no view in between. The settings come
 * from one shared Tools instance, so what one test writes would reach the next without the
 * clearing in init().
 */
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "widgets/itemprogressbar.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/progressdelegate.h"

#include <QPainter>
#include <QtTest>
#include <memory>

// Cells are grabbed from a shown list and compared with the textures they are tiled from, so the
// checks hold whatever the pictures look like.
class TestProgressDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fillWidth_data();
    void fillWidth();
    void selectionFrame_data();
    void selectionFrame();
    void noFocusFrame();
    void delegateDropsFocus_data();
    void delegateDropsFocus();
    void systemProgressBar();

private:
    QImage grabCell(int row, int column, QRect *cell) const;
    QImage paintCell(const QStyledItemDelegate &delegate, QStyle::State state) const;
    static QColor texel(const char *name, int x, int y);

    // Built anew in init() and destroyed in cleanup(), so no selection, focus or cell data passes
    // from one test to the next.
    std::unique_ptr<MyListWidget> m_list;
    RecordingDesktopServices m_desktop;
};

void TestProgressDelegate::init()
{
    Tools::instance()->settings()->clear();
    m_list = std::make_unique<MyListWidget>();
    m_list->setColumnCount(3);
    m_list->setColumnWidth(0, 80);
    // Leaves 200 px for a full bar once fillWidth() takes off its 3 px, so the percentages give
    // whole pixels: 20 % is 40 px and 80 % is 160 px.
    m_list->setColumnWidth(1, 203);
    m_list->resize(400, 200);
    for (int row = 0; row < 2; ++row) {
        auto *item = new MyListWidgetItem(m_list.get());
        item->setText(0, QStringLiteral("file"));
        item->setProgressColumn(1);
    }
    m_list->show();
    // When this fails, Qt Test skips the test function, so no test grabs a list that is not on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void TestProgressDelegate::cleanup()
{
    m_list.reset();
}

// The picture covers the whole viewport, not just the cell. The cell's rectangle is in viewport
// coordinates, so it indexes straight into the picture as long as one logical pixel is one device
// pixel.
QImage TestProgressDelegate::grabCell(int row, int column, QRect *cell) const
{
    *cell = m_list->visualRect(m_list->model()->index(row, column));
    return m_list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor TestProgressDelegate::texel(const char *name, int x, int y)
{
    const QImage texture = QImage(QLatin1String(":/Kavro/") + QLatin1String(name))
                                   .convertToFormat(QImage::Format_RGB32);
    // Wraps as tiling does: in a texture 8 px wide, x 160 reads column 0. The name must be that of
    // a picture that loads, because its size is the divisor.
    return texture.pixelColor(x % texture.width(), y % texture.height());
}

void TestProgressDelegate::fillWidth_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("done");
    QTest::newRow("unfinished 20 %") << 20 << false;
    QTest::newRow("unfinished 80 %") << 80 << false;
    QTest::newRow("done 80 %") << 80 << true;
    // 130 still fits the quint8 the bar is built from; the expected width is capped at 100 %.
    QTest::newRow("130 % fills the cell") << 130 << false;
    QTest::newRow("0 % shows no fill") << 0 << false;
}

void TestProgressDelegate::fillWidth()
{
    QFETCH(int, percent);
    QFETCH(bool, done);
    m_list->topLevelItem(0)->setData(
            1, Qt::DisplayRole, QVariant::fromValue(ItemProgressBar(quint8(percent), done)));
    QRect cell;
    const QImage shot = grabCell(0, 1, &cell);
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/bar-")
              + QString::fromLatin1(QTest::currentDataTag())
                        .replace(QLatin1Char(' '), QLatin1Char('_'))
              + QStringLiteral(".png"));
    // The bar's rectangle loses 2 px at the top and bottom; fill and textures start 2 px in.
    const QRect bar = cell.adjusted(0, 2, 0, -2);
    // For the 203 px column, 130 % counts as 100 % and gives 200 px, which fill x 2 to 201 and
    // leave x 202 as the right edge.
    const int fillWidth = int((bar.width() - 3) * qMin(percent, 100) / 100.0);
    const int y = 3; // a texture row above the text
    const char *fill = done ? "pfgg" : "pfgb";
    auto at = [&](int x) { return shot.pixelColor(bar.x() + x, bar.y() + y); };
    if (fillWidth > 0) {
        QCOMPARE(at(2), texel(fill, 0, y - 2));
        // The last filled column and the first one after it pin the width to the pixel: at 20 %, x
        // 41 is fill and x 42 is background.
        QCOMPARE(at(2 + fillWidth - 1), texel(fill, fillWidth - 1, y - 2));
    }
    // From 100 % on no background is left to look at; the next column would already be the edge.
    if (percent < 100) {
        QCOMPARE(at(2 + fillWidth), texel("pbg", fillWidth, y - 2));
        QCOMPARE(at(bar.width() - 2), texel("pbg", bar.width() - 4, y - 2));
    }
    QCOMPARE(at(1), QColor(109, 109, 109));
}

void TestProgressDelegate::selectionFrame_data()
{
    QTest::addColumn<bool>("systemItems");
    QTest::newRow("own selection") << false;
    QTest::newRow("system selection") << true;
}

void TestProgressDelegate::selectionFrame()
{
    QFETCH(bool, systemItems);
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/SystemListItems"),
                                            systemItems);
    m_list->topLevelItem(1)->setSelected(true);
    QRect first;
    const QImage shot = grabCell(1, 0, &first);
    const QColor frame(10, 36, 106);
    const int middle = first.center().y();
    // Comparing with !systemItems checks both ways: the frame must be there for the list's own
    // selection and must be missing for the system's.
    QCOMPARE(shot.pixelColor(first.x() + 1, middle) == frame, !systemItems);
    QCOMPARE(shot.pixelColor(first.x() + 20, first.top()) == frame, !systemItems);
    QRect last = m_list->visualRect(m_list->model()->index(1, 2));
    QCOMPARE(shot.pixelColor(last.right(), middle) == frame, !systemItems);
    // Between the cells the frame runs on without a line across the row.
    QVERIFY(shot.pixelColor(last.x(), middle) != frame);
}

void TestProgressDelegate::noFocusFrame()
{
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/SystemListItems"), true);
    QRect cell;
    const QImage unfocused = grabCell(0, 0, &cell);
    m_list->setFocus();
    // NoUpdate makes the cell current without selecting it; a selection would change the picture
    // for a reason other than focus.
    m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    QVERIFY(m_list->currentIndex().isValid());
    QCOMPARE(grabCell(0, 0, &cell).copy(cell), unfocused.copy(cell));
}

// The cell of row 0, column 0, painted straight by a delegate outside the list.
QImage TestProgressDelegate::paintCell(const QStyledItemDelegate &delegate,
                                       QStyle::State state) const
{
    QImage image(80, 21, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, which could make two equal paintings differ.
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(m_list.get());
    option.rect = image.rect();
    // initFrom() takes over the list's state, which may include focus. Replacing it whole leaves
    // only what the caller asked for.
    option.state = QStyle::State_Enabled | QStyle::State_Active | state;
    QPainter painter(&image);
    delegate.paint(&painter, option, m_list->model()->index(0, 0));
    return image;
}

void TestProgressDelegate::delegateDropsFocus_data()
{
    QTest::addColumn<bool>("systemItems");
    QTest::addColumn<bool>("selected");
    QTest::newRow("system look") << true << false;
    QTest::newRow("system look, selected") << true << true;
    QTest::newRow("own look") << false << false;
    QTest::newRow("own look, selected") << false << true;
}

// The list's style sheet hides the style's focus frame anyway, so the delegate's own handling
// shows only when it paints outside the list.
void TestProgressDelegate::delegateDropsFocus()
{
    QFETCH(bool, systemItems);
    QFETCH(bool, selected);
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/SystemListItems"),
                                            systemItems);
    const QStyle::State state = selected ? QStyle::State_Selected : QStyle::State_None;
    const QStyledItemDelegate plain;
    // The control: a plain delegate must show the focus in this very state. Without that, the
    // comparison below could hold just because the style draws nothing for focus.
    QVERIFY(paintCell(plain, state | QStyle::State_HasFocus) != paintCell(plain, state));
    const ProgressDelegate delegate;
    QCOMPARE(paintCell(delegate, state | QStyle::State_HasFocus), paintCell(delegate, state));
}

void TestProgressDelegate::systemProgressBar()
{
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/SystemProgressBar"), true);
    m_list->topLevelItem(0)->setData(
            1, Qt::DisplayRole, QVariant::fromValue(ItemProgressBar(50, true)));
    QRect cell;
    const QImage shot = grabCell(0, 1, &cell);
    // Looks at places fillWidth() knows: x 4, y 3 would be texture pixel 2, 1, and x 1 would be
    // the grey edge.
    const QRect bar = cell.adjusted(0, 2, 0, -2);
    // The style's bar, not the textures.
    QVERIFY(shot.pixelColor(bar.x() + 4, bar.y() + 3) != texel("pfgg", 2, 1));
    QVERIFY(shot.pixelColor(bar.x() + 1, bar.y() + 3) != QColor(109, 109, 109));
}

QTEST_MAIN(TestProgressDelegate)
#include "tst_progressdelegate.moc"
