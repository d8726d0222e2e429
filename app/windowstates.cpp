/*
 * Keeps the main window's layout in the settings store as text and puts it back at start.
 * restore() applies the tool bars, then the geometry, then the list headers. A header that ends up
 * unusable goes back to defaults and leaves a mark on the window, and save() reads that mark to
 * decide whether header states are written at all.
 */
#include "app/windowstates.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QToolBar>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/headerstate.h"
#include "widgets/mylistwidget.h"
#include "widgets/toolbarstate.h"

namespace {

constexpr int UsableHeaderLength = 100;
constexpr double FirstCurrentStateVersion = 1.96;
// Header states are kept only while none of them had to be reset at start.
const char NoSavedHeaders[] = "dontSaveStates";

// The main window's state without the window itself: the main menu hidden above, the status
// bar and the upload chart shown below, each on a line of its own, the download chart hidden.
QByteArray defaultToolBarPlacement()
{
    // This window is never shown; it exists so that saveState() can produce the default. Qt
    // matches bars by object name, so these names must equal those of the real bars.
    QMainWindow window;
    auto addBar = [&window](const char *name, Qt::ToolBarArea area, bool visible) {
        auto *bar = new QToolBar(&window);
        bar->setObjectName(QLatin1String(name));
        window.addToolBar(area, bar);
        bar->setVisible(visible);
    };
    addBar("MainMenu", Qt::TopToolBarArea, false);
    addBar("StatusBar", Qt::BottomToolBarArea, true);
    window.addToolBarBreak(Qt::BottomToolBarArea);
    addBar("DlChart", Qt::BottomToolBarArea, false);
    window.addToolBarBreak(Qt::BottomToolBarArea);
    addBar("UlChart", Qt::BottomToolBarArea, true);
    return window.saveState(0);
}

} // namespace

WindowStates::WindowStates(QMainWindow *window, const Ui::KavroClass &form)
    : QObject(window)
    , m_window(window)
    , m_ui(form)
{
    setObjectName(QStringLiteral("windowStates"));
}

QString WindowStates::encodeState(const QByteArray &state)
{
    // Base64 has no "|", so the swap can be undone exactly: "AAAAAAAA" becomes "||" and "AAAAA"
    // becomes "|A".
    return QString::fromLatin1(state.toBase64()).replace(QLatin1String("AAAA"), QLatin1String("|"));
}

QByteArray WindowStates::decodeState(const QString &text)
{
    QString base64 = text;
    return QByteArray::fromBase64(
            base64.replace(QLatin1String("|"), QLatin1String("AAAA")).toLatin1());
}

QList<MyListWidget *> WindowStates::lists() const
{
    return {m_ui.DownloadList, m_ui.UploadList, m_ui.DownloadedList, m_ui.UploadedList};
}

QString WindowStates::stateKey(const MyListWidget *list) const
{
    if (list == m_ui.DownloadList)
        return Key::StatesDlList;
    if (list == m_ui.UploadList)
        return Key::StatesUlList;
    if (list == m_ui.DownloadedList)
        return Key::StatesDdList;
    return Key::StatesUdList;
}

QByteArray WindowStates::defaultToolBarState()
{
    // Built at the first call and then kept; it creates widgets, so the application object must
    // exist by then.
    static const QByteArray state = defaultToolBarPlacement();
    return state;
}

void WindowStates::restore(int laterToolBars)
{
    // The fallback is encoded too, because whatever value() returns goes through decodeState().
    const QByteArray toolBars = decodeState(
            Tools::store()
                    ->value(Key::StatesMainToolBars, encodeState(defaultToolBarState()))
                    .toString());
    ToolBarState::restore(
            m_window, toolBars, m_window->findChildren<QToolBar *>().size() + laterToolBars);
    const QString geometry = Tools::store()->value(Key::StatesWindowGeometry).toString();
    if (!geometry.isEmpty())
        m_window->restoreGeometry(decodeState(geometry));
    // A missing version reads as 0 and so counts as old. With their keys removed, the lists find
    // empty states below.
    if (Tools::store()->value(Key::MainKavroVersion).toDouble() < FirstCurrentStateVersion) {
        for (MyListWidget *list : lists())
            Tools::store()->remove(stateKey(list));
        Tools::store()->sync();
    }
    restoreHeaderStates();
}

void WindowStates::restoreHeaderStates()
{
    const QList<MyListWidget *> all = lists();
    QList<MyListWidget *> unfit;
    for (MyListWidget *list : all) {
        const QByteArray state = decodeState(Tools::store()->value(stateKey(list)).toString());
        // An empty state is not unfit: that header keeps its present layout and is judged by its
        // length alone.
        if (!state.isEmpty() && !HeaderState::restore(list->header(), state))
            unfit.append(list);
    }
    for (MyListWidget *list : all) {
        // A state that Qt accepted can still be useless: with all sections hidden the length is 0,
        // under the limit of 100.
        if (!unfit.contains(list) && list->header()->length() >= UsableHeaderLength)
            continue;
        resetHeader(list->header());
        Tools::store()->remove(stateKey(list));
        // One bad header marks the whole window, so save() then leaves the header keys of all
        // lists untouched.
        m_window->setProperty(NoSavedHeaders, 1);
    }
}

// QHeaderView::reset keeps sizes, order and hidden sections while the column count stays; an
// unusable state needs all three back to Qt's defaults.
void WindowStates::resetHeader(QHeaderView *header)
{
    // Going upwards, the places before section are already settled. From the order 2, 0, 1, the
    // first step gives 0, 2, 1 and the second 0, 1, 2.
    for (int section = 0; section < header->count(); ++section) {
        header->moveSection(header->visualIndex(section), section);
        header->showSection(section);
        header->resizeSection(section, header->defaultSectionSize());
    }
    header->setStretchLastSection(true);
}

void WindowStates::save()
{
    Tools::store()->setValue(Key::StatesMainToolBars, encodeState(m_window->saveState(0)));
    Tools::store()->setValue(Key::StatesWindowGeometry, encodeState(m_window->saveGeometry()));
    // An unset property reads as 0, so header states are normally saved.
    if (m_window->property(NoSavedHeaders).toInt() == 0) {
        for (MyListWidget *list : lists())
            Tools::store()->setValue(stateKey(list), encodeState(list->header()->saveState()));
    }
    Tools::store()->sync();
}
