/*
 * Checks the glass helpers where the desktop composition library can't be resolved. The first test
 * covers what the queries report, the second the window state after a failed frame extension, and
 * the third the label, by comparing rendered pixels.
 */
#include "widgets/glass.h"
#include "widgets/win7label.h"

#include <QPalette>
#include <QtTest>

// Without glass behind our windows every glass call reports none and undoes what a glass frame
// would have needed.
class TestGlass : public QObject
{
    Q_OBJECT

private slots:
    void noGlass();
    void failedExtensionClearsTranslucency();
    void labelPaintsPlain();
};

void TestGlass::noGlass()
{
    QVERIFY(!resolveDwmLibs());
    QVERIFY(!isCompositionEnabled());
    QCOMPARE(colorizationColor(), QPalette().color(QPalette::Window));
}

void TestGlass::failedExtensionClearsTranslucency()
{
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground, true);
    window.setWindowOpacity(0.5);
    QVERIFY(!extendFrameIntoClientArea(&window, -1, -1, -1, -1));
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window.windowOpacity(), 1.0);
}

void TestGlass::labelPaintsPlain()
{
    const QString text = QStringLiteral("<b>12</b> <font color=red>transfers</font>");
    Win7Label glowing(text, nullptr, true);
    QLabel plain(text);
    // Both labels get one size, since images of different sizes never compare equal. The cast
    // gives the list a single element type.
    for (QLabel *label : {static_cast<QLabel *>(&glowing), &plain})
        label->resize(160, 20);
    QCOMPARE(glowing.grab().toImage(), plain.grab().toImage());
}

QTEST_MAIN(TestGlass)
#include "tst_glass.moc"
