#pragma once

#include <QDialog>
#include <QString>

class QPaintEvent;

// The frameless picture with one status line that the main window shows while it starts up.
class SplashScreen : public QDialog
{
    Q_OBJECT

public:
    explicit SplashScreen(QWidget *parent);

    QString message() const { return m_message; }
    void setMessage(const QString &text);

public slots:
    // A total of 0 or less (size unknown) counts as 1.
    void downloadingUpdate(qlonglong received, qlonglong total);
    void downloadingUpdate32(int received, int total);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
};
