#pragma once

#include <QObject>

// Checks the user's feeds for new hashcodes.
class RssController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void CheckFeeds(bool) { }
    void SaveFeeds() { }
    bool hasNewFiles() const { return false; }
    void Download() { }

signals:
    void UpdateReady(QString, QString, bool);
};
