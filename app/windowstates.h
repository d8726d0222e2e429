#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "ui_kavro.h"

class MyListWidget;
class QHeaderView;
class QMainWindow;

// The window's geometry, its tool-bar placement and the four lists' header states, restored at
// start and stored at close. A place stored on another screen may leave the frame outside this
// one: the window's ScreenFit brings it inside.
class WindowStates : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; it is read at each restore and save.
    WindowStates(QMainWindow *window, const Ui::KavroClass &form);

    // Stored as base64 with every "AAAA" written as "|".
    static QString encodeState(const QByteArray &state);
    static QByteArray decodeState(const QString &text);

    // laterToolBars: the bars that join the window only after this.
    void restore(int laterToolBars);
    void save();

private:
    void restoreHeaderStates();
    static void resetHeader(QHeaderView *header);
    QList<MyListWidget *> lists() const;
    QString stateKey(const MyListWidget *list) const;
    static QByteArray defaultToolBarState();

    QMainWindow *m_window;
    const Ui::KavroClass &m_ui;
};
