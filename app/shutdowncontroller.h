#pragma once

#include <QObject>

class QWidget;

// The receiving end of a shutdown after transfers: each request opens a warning over the main
// window, which counts down and then acts.
class ShutdownController : public QObject
{
    Q_OBJECT

public:
    explicit ShutdownController(QWidget *window);

public slots:
    // action is a ShutdownAction value.
    void warn(int action);

private:
    QWidget *m_window;
};
