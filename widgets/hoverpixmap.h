#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class QAction;
class QLabel;

// Cross-fades an action's icon or a label's picture between ":/Kavro/<name>" and its "_hover"
// variant as mstate runs from 0 to 1.
class HoverPixmap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double mstate READ mstate WRITE setMstate)

public:
    // Action mode: the name comes from the action's "hover" property.
    explicit HoverPixmap(QObject *action);
    // Label mode: parent is the label whose picture is replaced.
    HoverPixmap(const QString &name, QObject *parent);

    double mstate() const;
    void setMstate(double value);

public slots:
    void hover();
    void leave();
    void press();
    void release();

private:
    void load(const QString &name);
    void animateTo(double end, int msecs);

    QAction *m_action = nullptr;
    QLabel *m_label = nullptr;
    double m_mstate = 0;
    QPixmap m_normalPixmap;
    QPixmap m_hoverPixmap;
};
