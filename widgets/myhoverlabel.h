#pragma once

#include <QLabel>
#include <QString>

// A link label of the login form that dims under the pointer and draws its text in black or
// white, whichever reads better on the window behind it.
class MyHoverLabel : public QLabel
{
public:
    MyHoverLabel(const QString &url, const QString &text, QWidget *parent);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovered = false;
    QString m_url;
};
