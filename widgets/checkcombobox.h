#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

class QModelIndex;

// A combo box whose items carry check boxes. A click on an item ticks or unticks it and leaves
// the pop-up open; the box shows the ticked texts joined.
class CheckComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CheckComboBox(QWidget *parent = nullptr);

    QStringList checkedItems() const;
    // Ticks the items whose text is listed and unticks the others.
    void setCheckedItems(const QStringList &items);
    Qt::CheckState itemCheckState(int index) const;
    void setItemCheckState(int index, Qt::CheckState state);
    QString displayText() const { return m_displayText; }

    void showPopup() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void checkedItemsChanged(const QStringList &items);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void makeCheckable(const QModelIndex &parent, int first, int last);
    void itemsChanged(const QVector<int> &roles);
    void toggle(const QModelIndex &index);
    void updateDisplayText();

    QString m_displayText;
    // Set while several items change at once, which then tell once or not at all.
    bool m_settingItems = false;
    // A click toggles only when it was pressed in the open list: the release of the press that
    // opened the pop-up lands on an item too.
    bool m_pressedInList = false;
};
