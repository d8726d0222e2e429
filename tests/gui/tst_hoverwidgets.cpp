/*
 * Drives hover widgets, status bar parts and a window-dragging stretch with synthetic events, then
 * checks the images, sizes and signals that result. Expected images are built from the
 * application's own resource pictures and compared whole with what a label or action currently
 * shows. Fades run on the event loop, so the tests poll for the end state for up to five seconds.
 * Appearance settings are written to the store shared through Tools, and opened links land in a
 * recorder owned by the test object; cleanup() empties both after each test function or data row,
 * so that none depends on the one before.
 */
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/tools.h"
#include "imagechecks.h"
#include "recordingdesktopservices.h"
#include "widgets/hoverpixmap.h"
#include "widgets/myhoverlabel.h"
#include "widgets/myhovermenu.h"
#include "widgets/mytoolbutton.h"
#include "widgets/mytoolseparator.h"
#include "widgets/statustoolbar.h"
#include "widgets/tabsstretch.h"

namespace {

// QImage treats images of different formats as unequal, so this and the two readers below convert
// to one fixed format. A picture that cannot be loaded comes back as a null image.
QImage picture(const QString &name)
{
    return QImage(QLatin1String(":/Kavro/") + name)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The hover picture laid over the normal one at the given opacity.
QImage blend(const QString &name, double opacity)
{
    QImage image = picture(name);
    QPainter painter(&image);
    // Opacity 1.0 gives the finished hover look and 0.5 the half-lit one that a pressed tool
    // button shows.
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, picture(name + QLatin1String("_hover")));
    return image;
}

QImage iconImage(const QAction *action)
{
    return action->icon().pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
}

// Reads the pixmap set on the label, not a rendering of the widget, so margins and background stay
// out of the comparison.
QImage labelImage(const QLabel &label)
{
    return label.pixmap(Qt::ReturnByValue)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &global, Qt::MouseButton button)
{
    // Mapped anew for each event: once a drag has moved the window, the same global point has
    // another local position.
    const QPointF local = widget->mapFromGlobal(global);
    // A move is sent with the left button held even after a release, so a widget has to remember
    // for itself that the drag has ended.
    const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void setSetting(const QString &key, const QVariant &value)
{
    Tools::instance()->settings()->setValue(key, value);
}

} // namespace

class TestHoverWidgets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void hoverPixmapFadesBothWays();
    void menuLightsHoveredActions();
    void menuHelpers();
    void toolButton();
    void hoverLabelOpensItsLink();
    void hoverLabelTextColour_data();
    void hoverLabelTextColour();
    void statusToolBar();
    void separatorStandsAcrossItsBar_data();
    void separatorStandsAcrossItsBar();
    void statusSeparatorColour();
    void tabsStretchDragsTheWindow();

private:
    // Lives as long as the test object, so links gather here until cleanup() clears the list.
    RecordingDesktopServices m_desktop;
};

void TestHoverWidgets::cleanup()
{
    Tools::instance()->settings()->clear();
    m_desktop.urls.clear();
}

void TestHoverWidgets::hoverPixmapFadesBothWays()
{
    // Guards the comparisons below: they would prove nothing if both pictures looked alike or were
    // both missing, since two null images compare equal.
    QVERIFY(blend(QStringLiteral("folder"), 1.0) != picture(QStringLiteral("folder")));
    QLabel label;
    HoverPixmap pixmap(QStringLiteral("folder"), &label);
    // Construction alone puts no picture on the label; it is still empty until the first hover.
    QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
    pixmap.hover();
    QTRY_COMPARE_WITH_TIMEOUT(pixmap.mstate(), 1.0, 5000);
    QCOMPARE(labelImage(label), blend(QStringLiteral("folder"), 1.0));
    pixmap.leave();
    QTRY_COMPARE_WITH_TIMEOUT(pixmap.mstate(), 0.0, 5000);
    QCOMPARE(labelImage(label), picture(QStringLiteral("folder")));
}

void TestHoverWidgets::menuLightsHoveredActions()
{
    MyHoverMenu menu(nullptr);
    QAction plain(QIcon(QStringLiteral(":/Kavro/ok")), QStringLiteral("Plain"));
    QAction lit(QStringLiteral("Lit"));
    // The property names the resource picture. This action starts without an icon, and
    // addHoverAction() gives it the normal version.
    lit.setProperty("hover", QStringLiteral("folder"));
    QAction unlit(QStringLiteral("No hover picture"));
    // This icon has to remain the plain "info" picture through all the hovering below, as the
    // check near the end confirms.
    unlit.setProperty("hover", QStringLiteral("info"));
    menu.addHoverAction(&plain);
    menu.addHoverAction(&lit);
    menu.addHoverAction(&unlit);
    // Taken after the action was added, to show at the end that hovering leaves an action without
    // the property alone.
    const QImage plainIcon = iconImage(&plain);
    QCOMPARE(iconImage(&lit), picture(QStringLiteral("folder")));
    QCOMPARE(iconImage(&unlit), picture(QStringLiteral("info")));

    menu.popup(QPoint(0, 0));
    menu.setActiveAction(&lit);
    QTRY_COMPARE_WITH_TIMEOUT(iconImage(&lit), blend(QStringLiteral("folder"), 1.0), 5000);
    // Making another action active must fade the previous one back, even though the new one has
    // nothing to light.
    menu.setActiveAction(&unlit);
    QTRY_COMPARE_WITH_TIMEOUT(iconImage(&lit), picture(QStringLiteral("folder")), 5000);
    // Passing over an action without a hover property must not stop the next one from lighting
    // again.
    menu.setActiveAction(&plain);
    menu.setActiveAction(&lit);
    QTRY_COMPARE_WITH_TIMEOUT(iconImage(&lit), blend(QStringLiteral("folder"), 1.0), 5000);
    // No real pointer leaves the menu, so the event is sent by hand; the action that is still lit
    // has to fade back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&menu, &leave);
    QTRY_COMPARE_WITH_TIMEOUT(iconImage(&lit), picture(QStringLiteral("folder")), 5000);
    QCOMPARE(iconImage(&unlit), picture(QStringLiteral("info")));
    QCOMPARE(iconImage(&plain), plainIcon);
}

void TestHoverWidgets::menuHelpers()
{
    MyHoverMenu menu(nullptr);
    MyHoverMenu *sub = menu.addHoverMenu(QIcon(), QStringLiteral("More"), QStringLiteral("folder"));
    QCOMPARE(sub->parent(), &menu);
    QCOMPARE(sub->title(), QStringLiteral("More"));
    QCOMPARE(menu.actions(), QList<QAction *>{sub->menuAction()});
    // The action's data carries a pointer to its fading picture; value() would give null for data
    // of another type.
    QVERIFY(sub->menuAction()->data().value<HoverPixmap *>());
    QCOMPARE(iconImage(sub->menuAction()), picture(QStringLiteral("folder")));

    // Parented to the menu so that the clone's parent can be checked. Being declared after the
    // menu, it is destroyed first and drops out of the menu's children, which the menu would
    // otherwise delete.
    QAction source(QIcon(QStringLiteral(":/Kavro/ok")), QStringLiteral("Start"), &menu);
    source.setProperty("hover", QStringLiteral("ok"));
    QSignalSpy triggered(&source, &QAction::triggered);
    QAction *copy = MyHoverMenu::cloneAction(&source);
    QCOMPARE(copy->parent(), &menu);
    QCOMPARE(copy->text(), QStringLiteral("Start"));
    QCOMPARE(copy->property("hover"), QVariant(QStringLiteral("ok")));
    copy->trigger();
    // Triggering the clone reaches the source exactly once.
    QCOMPARE(triggered.count(), 1);
}

void TestHoverWidgets::toolButton()
{
    QAction action;
    action.setToolTip(QStringLiteral("Open"));
    MyToolButton button(nullptr, QStringLiteral("folder"), &action);
    QCOMPARE(button.size(), QSize(22, 16));
    QCOMPARE(button.toolTip(), QStringLiteral("Open"));
    QSignalSpy triggered(&action, &QAction::triggered);

    // A right click neither lights the picture nor triggers the action; the counts below would
    // include it.
    QTest::mouseClick(&button, Qt::RightButton);
    QCOMPARE(labelImage(button), picture(QStringLiteral("folder")));
    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(labelImage(button), blend(QStringLiteral("folder"), 0.5));
    QTest::mouseRelease(&button, Qt::LeftButton);
    QCOMPARE(labelImage(button), blend(QStringLiteral("folder"), 1.0));
    // The release lights the button fully at once, but the action follows later from the event
    // loop, so the count is still zero here.
    QCOMPARE(triggered.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(triggered.count(), 1, 5000);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QTRY_COMPARE_WITH_TIMEOUT(labelImage(button), picture(QStringLiteral("folder")), 5000);
    // Fading back must not trigger the action a second time.
    QCOMPARE(triggered.count(), 1);
}

void TestHoverWidgets::hoverLabelOpensItsLink()
{
    MyHoverLabel label(
            QStringLiteral("http://localhost/signup.html"), QStringLiteral("Sign up"), nullptr);
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    // Either button opens the link, and the release alone is enough: no press is sent, yet two
    // entries are expected.
    QTest::mouseRelease(&label, Qt::RightButton);
    QTest::mouseRelease(&label, Qt::LeftButton);
    const QUrl link(QStringLiteral("http://localhost/signup.html"));
    QCOMPARE(m_desktop.urls, (QList<QUrl>{link, link}));
}

void TestHoverWidgets::hoverLabelTextColour_data()
{
    QTest::addColumn<bool>("glass");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("text");

    // The label's own window is dark; the glass colour here is the default palette's light one.
    QTest::newRow("palette") << false << false << QColor(Qt::white);
    QTest::newRow("glass") << true << false << QColor(Qt::black);
    // An invalid colour equals neither black nor white, so this row demands that both be absent
    // from the hovered label.
    QTest::newRow("glass, hovered") << true << true << QColor();
}

void TestHoverWidgets::hoverLabelTextColour()
{
    QFETCH(bool, glass);
    QFETCH(bool, hovered);
    QFETCH(QColor, text);

    setSetting(QStringLiteral("Appearance/TransparentMainWindow"), glass);
    MyHoverLabel label(QString(), QStringLiteral("Lost password"), nullptr);
    QPalette palette = label.palette();
    // Dark enough to call for light text, yet not the pure black that the image is searched for.
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    label.setPalette(palette);
    label.resize(120, 20);
    if (hovered) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&label, &enter);
    }
    const QImage image = label.grab().toImage();
    // Both colours are checked in each row: "palette" needs white present and black absent,
    // "glass" the reverse.
    QCOMPARE(containsColor(image, Qt::black), text == QColor(Qt::black));
    QCOMPARE(containsColor(image, Qt::white), text == QColor(Qt::white));
}

void TestHoverWidgets::statusToolBar()
{
    StatusToolBar bar(nullptr);
    bar.resize(100, 24);
    const QColor frame(130, 135, 144);
    // In a bar of 100 by 24 pixels, (99, 23) is the bottom right corner, so this and the next line
    // test opposite ends of the frame.
    QCOMPARE(bar.grab().toImage().pixelColor(99, 23), frame);
    QCOMPARE(bar.grab().toImage().pixelColor(0, 0), frame);
    // The same bar is grabbed again without being rebuilt, so the setting has to take effect at
    // the next painting.
    setSetting(QStringLiteral("Appearance/TransparentStatusBar"), true);
    QVERIFY(bar.grab().toImage().pixelColor(99, 23) != frame);
    QVERIFY(bar.grab().toImage().pixelColor(0, 0) != frame);
}

void TestHoverWidgets::separatorStandsAcrossItsBar_data()
{
    QTest::addColumn<int>("barOrientation");

    QTest::newRow("horizontal bar") << int(Qt::Horizontal);
    QTest::newRow("vertical bar") << int(Qt::Vertical);
}

void TestHoverWidgets::separatorStandsAcrossItsBar()
{
    QFETCH(int, barOrientation);

    QToolBar bar;
    bar.setOrientation(Qt::Orientation(barOrientation));
    // Starts without a parent; addWidget() then hands it to the bar, which deletes it.
    auto *separator = new MyToolSeparator(false);
    QVERIFY(!separator->parent());
    bar.addWidget(separator);
    separator->updateOrientation();
    if (barOrientation == Qt::Horizontal) {
        QCOMPARE(separator->minimumWidth(), 6);
        QCOMPARE(separator->maximumWidth(), 6);
        // QWIDGETSIZE_MAX is Qt's value for "no limit": the separator is fixed at 6 pixels along
        // the bar but free to grow across it.
        QCOMPARE(separator->maximumHeight(), QWIDGETSIZE_MAX);
        QCOMPARE(separator->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    } else {
        QCOMPARE(separator->minimumHeight(), 6);
        QCOMPARE(separator->maximumHeight(), 6);
        QCOMPARE(separator->maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(separator->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    }
}

void TestHoverWidgets::statusSeparatorColour()
{
    MyToolSeparator separator(true);
    separator.resize(6, 24);
    const QColor window = separator.palette().window().color();

    const QColor opaque = separator.grab().toImage().pixelColor(2, 12);
    // With a window lightness of 240, for example, the opaque line must be darker than 210, while
    // the glass one below must lie between 238 and 242.
    QVERIFY2(opaque.lightness() < window.lightness() - 30, qPrintable(opaque.name()));
    setSetting(QStringLiteral("Appearance/TransparentStatusBar"), true);
    const QColor glass = separator.grab().toImage().pixelColor(2, 12);
    QVERIFY2(qAbs(glass.lightness() - window.lightness()) <= 2, qPrintable(glass.name()));
}

void TestHoverWidgets::tabsStretchDragsTheWindow()
{
    QWidget window;
    auto *stretch = new TabsStretch;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(stretch);
    window.resize(200, 60);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(stretch->objectName(), QStringLiteral("ts"));

    const QPoint start = stretch->mapToGlobal(QPoint(5, 5));
    // Read back instead of assuming (100, 100), since the window system may place the window
    // elsewhere.
    const QPoint origin = window.frameGeometry().topLeft();
    sendMouse(stretch, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(stretch, QEvent::MouseMove, start + QPoint(30, 20), Qt::NoButton);
    QCOMPARE(window.frameGeometry().topLeft(), origin + QPoint(30, 20));
    sendMouse(stretch, QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::LeftButton);
    // This move still reports the left button as held, so the window stays put only if the release
    // ended the drag.
    sendMouse(stretch, QEvent::MouseMove, start + QPoint(60, 60), Qt::NoButton);
    QCOMPARE(window.frameGeometry().topLeft(), origin + QPoint(30, 20));
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below.
QTEST_MAIN(TestHoverWidgets)
#include "tst_hoverwidgets.moc"
