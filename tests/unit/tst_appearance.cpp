/*
 * Checks what Tools does to the application's look and network: settings become the application
 * proxy, a modifier becomes a palette of grays, and registered widgets are restyled. Tools is a
 * singleton, and the proxy, the palette and the style sheet belong to the whole process, so what a
 * test changes is seen by the next one. Hence init() clears the settings, counts are taken
 * relative to a starting value, and the tests unregister their widgets before these go out of
 * scope.
 */
#include <QApplication>
#include <QColor>
#include <QNetworkProxy>
#include <QPalette>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include "core/tools.h"

namespace {

// Counts the style changes a widget is sent; returning false lets the event go on to the widget,
// which still has to react to it.
class StyleChangeCounter : public QObject
{
public:
    int changes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++changes;
        return false;
    }
};

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void proxy_data();
    void proxy();
    void palette_data();
    void palette();
    void paletteClearsApplicationStyleSheet();
    void registryDropsDeadWidgets();
    void registryCountsEachRegistration();
    void styleRefresh_data();
    void styleRefresh();
    void restyleRepolishes();

private:
    QSettings *store() { return Tools::instance()->settings(); }
};

void TestAppearance::init()
{
    store()->clear();
}

using Values = QMap<QString, QVariant>;

// Type 1 selects HTTP, and another number or none selects SOCKS5 with 9050 as the default port. A
// disabled proxy still carries its stored host and port; user and password are taken over when
// Auth is set.
void TestAppearance::proxy_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("nothing set") << Values() << int(QNetworkProxy::NoProxy) << "" << 9050 << ""
                                 << "";
    QTest::newRow("disabled with a host")
            << Values{{"Enabled", false}, {"Type", 1}, {"Host", "proxy.test"}, {"Port", 8080}}
            << int(QNetworkProxy::NoProxy) << "proxy.test" << 8080 << ""
            << "";
    QTest::newRow("enabled, type missing")
            << Values{{"Enabled", true}, {"Host", "socks.test"}} << int(QNetworkProxy::Socks5Proxy)
            << "socks.test" << 9050 << ""
            << "";
    QTest::newRow("http") << Values{{"Enabled", true}, {"Type", 1}, {"Host", "h"}, {"Port", 3128}}
                          << int(QNetworkProxy::HttpProxy) << "h" << 3128 << ""
                          << "";
    QTest::newRow("other type is socks") << Values{{"Enabled", true}, {"Type", 7}, {"Host", "h"}}
                                         << int(QNetworkProxy::Socks5Proxy) << "h" << 9050 << ""
                                         << "";
    QTest::newRow("credentials ignored without auth")
            << Values{{"Enabled", true}, {"Host", "h"}, {"Username", "u"}, {"Password", "p"}}
            << int(QNetworkProxy::Socks5Proxy) << "h" << 9050 << ""
            << "";
    QTest::newRow("credentials with auth") << Values{{"Enabled", true},
                                                     {"Host", "h"},
                                                     {"Auth", true},
                                                     {"Username", "u"},
                                                     {"Password", "p"}}
                                           << int(QNetworkProxy::Socks5Proxy) << "h" << 9050 << "u"
                                           << "p";
}

void TestAppearance::proxy()
{
    // The alias keeps the comma of the map type out of the macro, which would otherwise split it
    // into two arguments.
    QFETCH(Values, values);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    // Host, port, user and password differ from what any row expects, so a field that applyProxy()
    // leaves alone shows up.
    QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, "stale", 1, "x", "y"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store()->setValue(QStringLiteral("Connection/Proxy/") + it.key(), it.value());

    Tools::instance()->applyProxy();

    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(int(proxy.type()), type);
    QCOMPARE(proxy.hostName(), host);
    QCOMPARE(int(proxy.port()), port);
    QCOMPARE(proxy.user(), user);
    QCOMPARE(proxy.password(), password);
}

using Levels = QMap<int, int>;

// The rows fit a simple rule: Window, Button, Dark, Mid and Shadow rise by the modifier, so Window
// goes from 89 at 0 to 239 at 150, while Text falls by one for ten steps, from 30 to 15. Results
// are held within 0 to 255. Roles a row leaves out are not checked.
void TestAppearance::palette_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<bool>("blackButtonText");
    QTest::addColumn<Levels>("levels");
    QTest::newRow("0") << 0 << false
                       << Levels{{QPalette::Window, 89},
                                 {QPalette::WindowText, 233},
                                 {QPalette::ButtonText, 233},
                                 {QPalette::Text, 30},
                                 {QPalette::Button, 98},
                                 {QPalette::Base, 166},
                                 {QPalette::AlternateBase, 186},
                                 {QPalette::Light, 124},
                                 {QPalette::Midlight, 103},
                                 {QPalette::Dark, 38},
                                 {QPalette::Mid, 22},
                                 {QPalette::Shadow, 10}};
    // 233 + 50 is 283, which is held at 255; one step further, at 51, the window text turns dark
    // instead.
    QTest::newRow("50 clamps window text") << 50 << false
                                           << Levels{{QPalette::WindowText, 255},
                                                     {QPalette::ButtonText, 255},
                                                     {QPalette::Text, 25}};
    QTest::newRow("51 dark window text")
            << 51 << false
            << Levels{{QPalette::WindowText, 23}, {QPalette::ButtonText, 23}, {QPalette::Text, 25}};
    // The flag blackens the button text alone; the window text keeps the level that the modifier
    // gives.
    QTest::newRow("black button text")
            << 51 << true << Levels{{QPalette::WindowText, 23}, {QPalette::ButtonText, 0}};
    QTest::newRow("150") << 150 << false
                         << Levels{{QPalette::Window, 239},
                                   {QPalette::Base, 255},
                                   {QPalette::AlternateBase, 255},
                                   {QPalette::Text, 15},
                                   {QPalette::Button, 248},
                                   {QPalette::Dark, 188},
                                   {QPalette::Mid, 172},
                                   {QPalette::Shadow, 160}};
    // At 400, Window would be 489 and Text 30 - 40, below zero, so both ends of the range are
    // tested.
    QTest::newRow("beyond the slider clamps") << 400 << false
                                              << Levels{{QPalette::Window, 255},
                                                        {QPalette::Button, 255},
                                                        {QPalette::Text, 0},
                                                        {QPalette::Shadow, 255}};
}

void TestAppearance::palette()
{
    QFETCH(int, modifier);
    QFETCH(bool, blackButtonText);
    QFETCH(Levels, levels);
    QWidget registered;
    Tools::instance()->registerWidget(&registered);

    // Window and Button start out red, so a gray in them can come only from applyPalette().
    Tools::applyPalette(QPalette(Qt::red), modifier, blackButtonText);

    for (const QPalette &palette : {QApplication::palette(), registered.palette()}) {
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
            const auto role = QPalette::ColorRole(it.key());
            // Disabled widgets get the same colours as active ones, so the three groups are
            // compared alike.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                QCOMPARE(palette.color(group, role), QColor(it.value(), it.value(), it.value()));
        }
        QCOMPARE(palette.color(QPalette::Highlight), QColor(229, 168, 0));
    }
    Tools::instance()->unregisterWidget(&registered);
}

void TestAppearance::paletteClearsApplicationStyleSheet()
{
    // A style sheet on the application takes precedence over palette colours, so one left in place
    // would hide the new palette.
    qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    Tools::applyPalette(QApplication::palette(), 10, false);
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestAppearance::registryDropsDeadWidgets()
{
    Tools *tools = Tools::instance();
    const int before = tools->registeredWidgetCount();
    auto *doomed = new QWidget;
    QWidget survivor;
    QObject plain;
    tools->registerWidget(doomed);
    tools->registerWidget(&survivor);
    // An object that is no widget may be registered too; it has nothing to style but keeps its
    // entry.
    tools->registerWidget(&plain);
    delete doomed;
    // The deleted widget still counts here; its entry goes when applyWidgetStyles() next walks the
    // registry.
    QCOMPARE(tools->registeredWidgetCount(), before + 3);

    QPalette palette;
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    tools->applyWidgetStyles(palette);

    QCOMPARE(tools->registeredWidgetCount(), before + 2);
    QCOMPARE(survivor.palette().color(QPalette::Window), QColor(1, 2, 3));
    tools->unregisterWidget(&survivor);
    tools->unregisterWidget(&plain);
    QCOMPARE(tools->registeredWidgetCount(), before);
}

void TestAppearance::registryCountsEachRegistration()
{
    Tools *tools = Tools::instance();
    const int before = tools->registeredWidgetCount();
    QWidget twice;
    QWidget other;
    tools->registerWidget(&twice);
    tools->registerWidget(&other);
    tools->registerWidget(&twice);
    QCOMPARE(tools->registeredWidgetCount(), before + 3);
    // The second registration added an entry, yet a single unregisterWidget() removes both: from
    // before + 3 to before + 1.
    tools->unregisterWidget(&twice);
    QCOMPARE(tools->registeredWidgetCount(), before + 1);
    tools->unregisterWidget(&other);
    QCOMPARE(tools->registeredWidgetCount(), before);
}

void TestAppearance::styleRefresh_data()
{
    QTest::addColumn<bool>("systemTabs");
    QTest::newRow("own tabs") << false;
    QTest::newRow("system tabs") << true;
}

void TestAppearance::styleRefresh()
{
    QFETCH(bool, systemTabs);
    store()->setValue(QStringLiteral("Appearance/SystemTabs"), systemTabs);
    const QString tabSheet = QStringLiteral("QTabBar::tab { padding: 9px; }");
    const QString barSheet = QStringLiteral("QToolBar { border: 0; }");
    QTabBar tabs;
    tabs.setStyleSheet(tabSheet);
    QToolBar smallMenu;
    smallMenu.setObjectName(QStringLiteral("SmallMenu"));
    smallMenu.setStyleSheet(barSheet);
    // The text makes the size hint larger than the 1 by 1 the bar is forced to, so the test can
    // tell that the bar was fitted again.
    smallMenu.addAction(QStringLiteral("a long action text"));
    smallMenu.resize(1, 1);
    Tools::instance()->registerWidget(&tabs);
    Tools::instance()->registerWidget(&smallMenu);

    Tools::instance()->applyWidgetStyles(QPalette(Qt::gray));

    // System tabs lose their own sheet, while the tool bar keeps its sheet under both settings.
    QCOMPARE(tabs.styleSheet(), systemTabs ? QString() : tabSheet);
    QCOMPARE(smallMenu.styleSheet(), barSheet);
    QCOMPARE(smallMenu.size(), smallMenu.sizeHint());
    Tools::instance()->unregisterWidget(&tabs);
    Tools::instance()->unregisterWidget(&smallMenu);
}

// A sheet's rules are worked out when the style polishes the widget; setting a new palette
// alone does not polish it again.
void TestAppearance::restyleRepolishes()
{
    QWidget widget;
    widget.setStyleSheet(QStringLiteral("QWidget { background: palette(window); }"));
    widget.ensurePolished();
    Tools::instance()->registerWidget(&widget);
    StyleChangeCounter counter;
    // Installed after the sheet is set and the widget polished, so that their events are not
    // counted.
    widget.installEventFilter(&counter);

    Tools::instance()->applyWidgetStyles(QPalette(Qt::gray));

    // How many such events one restyling sends is up to Qt, so at least one is asked for.
    QVERIFY(counter.changes > 0);
    Tools::instance()->unregisterWidget(&widget);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
