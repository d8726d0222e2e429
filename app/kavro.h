#pragma once

#include <QMainWindow>

// The main window.
class Kavro : public QMainWindow
{
    Q_OBJECT

public:
    explicit Kavro(QWidget *parent = nullptr)
        : QMainWindow(parent)
    {
    }

public slots:
    void ProcessMessage(QString) { }
    void AddDownloadTask(QString, QString, bool) { }
};
