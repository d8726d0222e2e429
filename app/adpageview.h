#pragma once

#include <QTextBrowser>

// The rich-text view of an advertisement's page: no frame, no scroll bars, no link followed (the
// widget hands them on), and nothing loaded for the page from anywhere: no file, device, pipe,
// resource of the program or address it names.
class AdPageView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit AdPageView(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
};
