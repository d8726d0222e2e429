/*
 * Tests the small input widgets, the key and drop filter, and the painting of the group box and
 * the settings delegate. Menu tests open a real context menu through openContextMenu() and compare
 * its entries with Qt's standard ones. Filter tests send events to a Recorder, which shows what
 * the filter let through, while signal spies show what the filter announced. Painting tests render
 * into images and probe pixels. The desktop recorder is shared by all tests here, so a test that
 * opens a folder clears the recorded addresses afterwards.
 */
#include <QtTest>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>

#include "core/tools.h"
#include "imagechecks.h"
#include "recordingdesktopservices.h"
#include "widgets/keyeventfilter.h"
#include "widgets/mycomboedit.h"
#include "widgets/mygroupbox.h"
#include "widgets/mylineedit.h"
#include "widgets/settingsitemdelegate.h"

// Needed with the registration in initTestCase(), because QSignalSpy stores signal arguments
// through the meta-type system.
Q_DECLARE_METATYPE(QKeyEvent *)

namespace {

// Separators become "-", so a whole menu layout can be compared as one list of strings.
QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Opens the widget's context menu, notes its entries, optionally triggers one of them, and
// closes it again.
QStringList openContextMenu(QWidget *widget, const QString &trigger = QString())
{
    // The timer is armed before the event is sent, because the menu runs its own event loop and
    // sendEvent() returns only after the menu has closed. The lambda uses this function's locals
    // by reference, so it has to run within that loop. When no popup is active it leaves the list
    // empty.
    QStringList texts;
    QTimer::singleShot(0, widget, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Noted before anything is triggered, since an action may change what the menu is based
        // on.
        texts = actionTexts(menu->actions());
        for (QAction *action : menu->actions()) {
            // An empty trigger means just look; otherwise the text must match exactly.
            if (!trigger.isEmpty() && action->text() == trigger)
                action->trigger();
        }
        // Ends the menu's loop and lets sendEvent() return.
        menu->close();
    });
    QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
    return texts;
}

QStringList standardEntries(QLineEdit *edit)
{
    // The caller owns the menu Qt creates here, so the scoped pointer deletes it. Asking Qt for
    // the entries keeps the expected lists independent of language and Qt version.
    QScopedPointer<QMenu> menu(edit->createStandardContextMenu());
    return actionTexts(menu->actions());
}

// Sits behind the event filter and notes what still arrives: keys not consumed, the number of
// drops, and whether a drag came in already accepted.
class Recorder : public QWidget
{
public:
    QList<int> keys;
    int drops = 0;
    bool dragAccepted = false;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Has to be read before the accept below, which would hide what the filter decided.
        dragAccepted = event->isAccepted();
        // Becomes the drag's target, so that the drop that follows is delivered here.
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *) override { ++drops; }
};

// Scans column by column from the left and returns the first x with a pixel that differs from the
// background. A blank image gives -1, which also fails the tolerance checks: for an expected 10
// the distance is 11, above 1.
int firstPaintedColumn(const QImage &image, const QColor &background)
{
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background)
                return x;
        }
    }
    return -1;
}

} // namespace

class TestEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QKeyEvent *>(); }
    void lineEditMenu_data();
    void lineEditMenu();
    void lineEditActions();
    void lineEditFocusSignals();
    void comboEditMenu();
    void keyFilter_data();
    void keyFilter();
    void keyFilterDrops();
    void groupBoxTitlePlace();
    void settingsDelegate();

private:
    RecordingDesktopServices m_desktop;
};

void TestEdits::lineEditMenu_data()
{
    // The expected entries are only the widget's own, with the separator that ends them; the
    // standard ones are added in the test.
    QTest::addColumn<QString>("resetValue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ownEntries");

    const QString folder = QDir::tempPath();
    // Names a folder that should not exist, so that the folder entry stays away.
    const QString missing = folder + QStringLiteral("/no-such-folder");
    QTest::newRow("plain") << QString() << missing << QStringList();
    QTest::newRow("folder") << QString() << folder << QStringList{"Open directory", "-"};
    QTest::newRow("reset") << "x" << missing << QStringList{"Reset", "-"};
    QTest::newRow("reset and folder")
            << "x" << folder << QStringList{"Reset", "Open directory", "-"};
    // Only the separator is expected here, whereas comboEditMenu() also expects the folder entry
    // for an empty text.
    QTest::newRow("empty text names the current folder")
            << QString() << QString() << QStringList{"-"};
}

void TestEdits::lineEditMenu()
{
    QFETCH(QString, resetValue);
    QFETCH(QString, text);
    QFETCH(QStringList, ownEntries);

    MyLineEdit edit(nullptr);
    edit.setResetValue(resetValue);
    edit.setText(text);
    // The widget's own entries must come first, followed by the full standard menu.
    QCOMPARE(openContextMenu(&edit), ownEntries + standardEntries(&edit));
}

void TestEdits::lineEditActions()
{
    MyLineEdit edit(nullptr);
    edit.setResetValue(QStringLiteral("/reset/value"));
    edit.setText(QDir::tempPath());
    openContextMenu(&edit, QStringLiteral("Open directory"));
    // Comparing the whole list also proves that the folder was opened just once.
    QCOMPARE(m_desktop.urls, QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())});
    // The text is still the temporary folder at this point, so Reset is what changes it.
    openContextMenu(&edit, QStringLiteral("Reset"));
    QCOMPARE(edit.text(), QStringLiteral("/reset/value"));
    m_desktop.urls.clear();
}

void TestEdits::lineEditFocusSignals()
{
    MyLineEdit edit(nullptr);
    QSignalSpy in(&edit, &MyLineEdit::focusIn);
    QSignalSpy out(&edit, &MyLineEdit::focusOut);
    QFocusEvent focusIn(QEvent::FocusIn);
    // Sent straight to the widget, so the test does not depend on the window system giving it
    // focus.
    QApplication::sendEvent(&edit, &focusIn);
    QCOMPARE(in.count(), 1);
    QCOMPARE(out.count(), 0);
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &focusOut);
    QCOMPARE(out.count(), 1);
}

void TestEdits::comboEditMenu()
{
    MyComboEdit combo(nullptr);
    QVERIFY(combo.isEditable());
    combo.addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo.setEditText(QString());
    // Taken from the inner line edit, while the menu event below goes to the combo itself.
    const QStringList standard = standardEntries(combo.lineEdit());
    const QStringList openEntries{"Open directory", "-"};
    QCOMPARE(openContextMenu(&combo), openEntries + standard);
    openContextMenu(&combo, QStringLiteral("Open directory"));
    QCOMPARE(m_desktop.urls.size(), 1);
    m_desktop.urls.clear();

    combo.setResetValue(QStringLiteral("three"));
    // A path without a folder drops the folder entry, so Reset stands alone.
    combo.setEditText(QStringLiteral("/no/such/folder"));
    const QStringList resetEntries{"Reset", "-"};
    // The entries are noted before Reset is triggered, so one call checks both the menu and the
    // action.
    QCOMPARE(openContextMenu(&combo, QStringLiteral("Reset")), resetEntries + standard);
    QCOMPARE(combo.currentText(), QStringLiteral("three"));
    // Reset changes the edit text only; "three" must not become a list item.
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("one"));
    QCOMPARE(combo.itemText(1), QStringLiteral("two"));
}

// An empty command means that no command signal is expected. Consumed means the key stops at the
// filter. The two are independent: Return and Enter announce "accept" and still reach the widget,
// while Escape, Delete and the copy keys do not.
void TestEdits::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("consumed");

    QTest::newRow("return") << int(Qt::Key_Return) << 0 << "accept" << false;
    QTest::newRow("enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "accept" << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "reject" << true;
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "delete" << true;
    QTest::newRow("ctrl c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "copy" << true;
    QTest::newRow("ctrl shift c") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << "copy" << true;
    QTest::newRow("plain c") << int(Qt::Key_C) << 0 << QString() << false;
    QTest::newRow("ctrl v") << int(Qt::Key_V) << int(Qt::ControlModifier) << QString() << false;
}

void TestEdits::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, command);
    QFETCH(bool, consumed);

    Recorder target;
    KeyEventFilter filter(nullptr);
    target.installEventFilter(&filter);
    QSignalSpy accept(&filter, &KeyEventFilter::AcceptCommand);
    QSignalSpy reject(&filter, &KeyEventFilter::RejectCommand);
    QSignalSpy remove(&filter, &KeyEventFilter::DeleteCommand);
    QSignalSpy copy(&filter, &KeyEventFilter::CopyCommand);
    QSignalSpy pressed(&filter, &KeyEventFilter::KeyPressed);

    QTest::keyClick(&target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Checking every spy in each row also catches a key that sets off a second command.
    QCOMPARE(accept.count(), command == "accept" ? 1 : 0);
    QCOMPARE(reject.count(), command == "reject" ? 1 : 0);
    QCOMPARE(remove.count(), command == "delete" ? 1 : 0);
    QCOMPARE(copy.count(), command == "copy" ? 1 : 0);
    // KeyPressed goes with consumption, not with the command: Return gives "accept" but no
    // KeyPressed.
    QCOMPARE(pressed.count(), consumed ? 1 : 0);
    // Guarded because first() on an empty spy is not allowed.
    if (consumed)
        QCOMPARE(pressed.first().first().value<QObject *>(), &target);
    QCOMPARE(target.keys.contains(key), !consumed);
}

void TestEdits::keyFilterDrops()
{
    Recorder target;
    // QApplication delivers drag and drop events only to widgets that accept drops.
    target.setAcceptDrops(true);
    KeyEventFilter filter(nullptr);
    target.installEventFilter(&filter);
    QSignalSpy dropped(&filter, &KeyEventFilter::FilesDropped);

    QMimeData files;
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a")),
                           QUrl::fromLocalFile("/tmp/b")};
    files.setUrls(urls);
    QMimeData text;
    text.setText(QStringLiteral("no links"));

    QDragEnterEvent enterText(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enterText);
    // The filter leaves a drag without links unaccepted; the Recorder then accepts it itself,
    // which lets the text drop below arrive.
    QVERIFY(!target.dragAccepted);
    QDragEnterEvent enterFiles(
            QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enterFiles);
    QVERIFY(target.dragAccepted);

    QDropEvent dropText(QPointF(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropText);
    // A drop ends the drag and clears its target, so the files have to enter again before they can
    // be dropped.
    QApplication::sendEvent(&target, &enterFiles);
    QDropEvent dropFiles(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropFiles);
    // The text drop is announced too, with an empty list, and neither drop is kept from the
    // widget.
    QCOMPARE(dropped.count(), 2);
    QCOMPARE(dropped.at(0).first().value<QList<QUrl>>(), QList<QUrl>());
    QCOMPARE(dropped.at(1).first().value<QList<QUrl>>(), urls);
    QCOMPARE(target.drops, 2);
}

void TestEdits::groupBoxTitlePlace()
{
    MyGroupBox plain(nullptr);
    plain.setTitle(QStringLiteral("Title"));
    plain.resize(200, 30);
    // Both boxes are compared with this one colour, so it must be the window colour that grab()
    // paints behind them.
    const QColor background = plain.palette().window().color();
    // Antialiased glyph edges may reach one pixel either side of the pen position.
    QVERIFY(qAbs(firstPaintedColumn(plain.grab().toImage(), background) - 10) <= 1);

    MyGroupBox checkable(nullptr);
    checkable.setTitle(QStringLiteral("Title"));
    checkable.setCheckable(true);
    checkable.resize(200, 30);
    QStyleOptionGroupBox option;
    option.initFrom(&checkable);
    // Only the check box is asked for, because its width depends on the style and the title's
    // place follows from it.
    option.subControls = QStyle::SC_GroupBoxCheckBox;
    const int indicator
            = checkable.style()
                      ->subControlRect(
                              QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &checkable)
                      .width();
    const QImage image = checkable.grab().toImage();
    QCOMPARE(firstPaintedColumn(image, background), 10);
    // Cuts off everything up to the indicator's right edge. With an indicator 13 wide the copy
    // starts at 23, and the title's expected column 4 is 27 in the full image. The copy runs past
    // the image's right edge, where QImage fills in zero pixels; with no title the first differing
    // column would therefore lie far from 4 and the check would still fail.
    const QImage title = image.copy(10 + indicator, 0, 200, 30);
    QVERIFY(qAbs(firstPaintedColumn(title, background) - 4) <= 1);
}

void TestEdits::settingsDelegate()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QIcon(QStringLiteral(":/Kavro/settings_main")),
                                      QStringLiteral("Main")));
    const QModelIndex index = model.index(0, 0);
    SettingsItemDelegate delegate(nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 160, 24);
    option.font.setPixelSize(14);
    option.palette.setColor(QPalette::WindowText, QColor(10, 200, 10));

    // The width is the text's advance plus 20, and the height matches the 24 of the option's
    // rectangle.
    QCOMPARE(delegate.sizeHint(option, index),
             QSize(QFontMetrics(option.font).horizontalAdvance(QStringLiteral("Main")) + 20, 24));

    // Every call starts from a fresh black image, so one state's painting cannot show through in
    // the next, and black left over means nothing was painted there.
    auto paint = [&](QStyle::State state) {
        QImage image(160, 24, QImage::Format_RGB32);
        image.fill(Qt::black);
        option.state = state;
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
        return image;
    };
    QImage selected = paint(QStyle::State_Selected);
    // The pixel near the corner lies clear of icon and text and shows the row's background.
    QCOMPARE(selected.pixelColor(2, 2), QColor(3, 130, 136));
    // Looks for the text colour only from x = 46 to the right edge (46 + 114 = 160), past the
    // icon.
    QVERIFY(containsColor(selected.copy(46, 0, 114, 24), QColor(246, 246, 246)));
    // Compares the icon's square, x 25 to 40, with an equally large one at the left edge; they
    // differ only if something was drawn there.
    QVERIFY(selected.copy(25, 4, 16, 16) != selected.copy(2, 4, 16, 16));
    QImage hovered = paint(QStyle::State_MouseOver);
    QCOMPARE(hovered.pixelColor(2, 2), QApplication::palette().base().color());
    QVERIFY(containsColor(hovered, QColor(73, 73, 73)));
    // A row neither selected nor hovered leaves the background untouched.
    QCOMPARE(paint(QStyle::State_None).pixelColor(2, 2), QColor(Qt::black));

    // The same delegate serves both cases, so the setting has to take effect at painting time.
    // With it on, the selected text uses the option's own WindowText colour.
    Tools::instance()->settings()->setValue(QStringLiteral("Main/ModifyPalette"), true);
    QVERIFY(containsColor(paint(QStyle::State_Selected), QColor(10, 200, 10)));
    Tools::instance()->settings()->remove(QStringLiteral("Main/ModifyPalette"));
}

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
