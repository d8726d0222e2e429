#pragma once

#include <QComboBox>
#include <QString>

// An editable combo box with a reset value and folder shortcuts in its context menu.
class MyComboEdit : public QComboBox
{
    Q_OBJECT

public:
    explicit MyComboEdit(QWidget *parent);

    void setResetValue(const QString &value);

public slots:
    void on_actionReset_triggered();
    void on_actionOpenDir_triggered();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_resetValue;
};
