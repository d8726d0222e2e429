/*
 * Declares a dialog that keeps its labels, buttons and group box as members by value and its list
 * and key filter by pointer. The accessors hand out these widgets themselves, so what a caller
 * changes through them shows in the dialog at once.
 */
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class Hashcode;
class KeyEventFilter;
class MyListWidget;
class QPoint;
class QTreeWidgetItem;
class RssController;
struct Feed;

// Lists the files a visible feed check found; the user ticks those to download.
class FeedsDialog : public QDialog
{
    Q_OBJECT

public:
    enum Column { CheckColumn = 0, NameColumn = 1, SizeColumn = 2, FolderColumn = 3 };

    explicit FeedsDialog(RssController *controller);

    MyListWidget *list() const { return m_list; }
    // This address and the ones below point into the dialog and end with it.
    QLabel *statusLabel() { return &m_status; }
    QLabel *selectionLabel() { return &m_selection; }
    QPushButton *downloadButton() { return &m_download; }
    QPushButton *closeButton() { return &m_close; }

    static Hashcode *hashcodeOf(const QTreeWidgetItem *row);

private slots:
    void updateSelection(QTreeWidgetItem *row, int column);
    void setAllChecked(int state);
    void copySelected();
    void showListMenu(const QPoint &pos);
    void showSelectedHashcodes();

private:
    void buildForm();
    void setUpList();
    void fillList();
    void addRow(Hashcode *file, const Feed &feed);
    void showStatus();
    QList<Hashcode *> selectedFiles() const;

    RssController *m_controller;
    // Declared before the labels and buttons, so destroyed after them: a value member that is
    // another's child must go before its parent deletes it.
    QWidget m_widg;
    QGroupBox m_groupBox;
    QLabel m_status;
    MyListWidget *m_list;
    KeyEventFilter *m_keyFilter;
    QLabel m_selection;
    QPushButton m_download;
    QPushButton m_close;
};
