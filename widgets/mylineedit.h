#pragma once

#include <QLineEdit>
#include <QString>

// A line edit with a reset value and folder shortcuts in its context menu; it also reports focus
// changes, on which the login form grows and shrinks.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MyLineEdit(QWidget *parent);

    void setResetValue(const QString &value);

signals:
    void focusIn();
    void focusOut();

public slots:
    void on_actionReset_triggered();
    void on_actionOpenDir_triggered();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_resetValue;
};
