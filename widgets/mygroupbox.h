#pragma once

#include <QGroupBox>

// A group box that draws only its title (and its check box), in the program's title colour.
class MyGroupBox : public QGroupBox
{
public:
    explicit MyGroupBox(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
