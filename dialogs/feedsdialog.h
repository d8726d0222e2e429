#pragma once

#include <QDialog>

class RssController;

// Lists the files a visible feed check found; the user ticks those to download.
class FeedsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FeedsDialog(RssController *controller);

private:
    RssController *m_controller;
};
