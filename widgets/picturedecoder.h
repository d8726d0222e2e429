#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include "widgets/pictureframing.h"

class QSocketNotifier;

// Decodes a picture from outside in a process of its own, so that no decoder's slow path holds
// the window and a runaway can be stopped: a decode cannot be stopped from outside in a thread.
// The measures of BoundedPicture refuse the extreme pictures first, without a process. The
// process is killed at its deadline and with the decoder, and nothing ever waits for it.
class PictureDecoder : public QObject
{
    Q_OBJECT

public:
    static constexpr int DeadlineMs = 2000;

    explicit PictureDecoder(QObject *parent = nullptr);
    ~PictureDecoder() override;

    // Answers with decoded(), always later, never from inside the call; a decode already running
    // is dropped.
    void decode(const QByteArray &data, const QSize &largest, int maxFrames = 1);
    bool isRunning() const { return m_pid > 0; }
    // From decode() until decoded(), whether a process runs or a refusal is on its way.
    bool isBusy() const { return m_deadline.isActive(); }
    pid_t processId() const { return m_pid; }

    // The decoding program, installed beside the application's own.
    static QString program();
    // Tests run from folders of their own, and shorten the deadline.
    static void setProgram(const QString &path);
    static void setDeadline(int milliseconds);

signals:
    // A null picture when the measures or the process refused it, or the deadline passed.
    void decoded(const PictureFraming::Picture &picture);

private:
    bool start(const QByteArray &request);
    void writeInput();
    void readOutput();
    void finish(const PictureFraming::Picture &picture);
    void stop();

    pid_t m_pid = 0;
    int m_socket = -1;
    QSocketNotifier *m_reader = nullptr;
    QSocketNotifier *m_writer = nullptr;
    QByteArray m_input;
    qint64 m_written = 0;
    QByteArray m_output;
    QSize m_largest;
    int m_maxFrames = 1;
    QTimer m_deadline;
};
