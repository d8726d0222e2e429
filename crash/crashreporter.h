#pragma once

#include <QDialog>

// The crash-report window for one minidump.
class CrashReporter : public QDialog
{
    Q_OBJECT

public:
    CrashReporter(QString, QWidget *parent)
        : QDialog(parent)
    {
    }
};
