/*
 * Runs one command synchronously and reduces its outcome to true or false, with the reason going
 * to the debug log.
 */
#include "platform/systemcommandrunner.h"

#include <QDebug>
#include <QProcess>

SystemCommandRunner::SystemCommandRunner(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

bool SystemCommandRunner::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Output is dropped; the error channel stays readable for the failure message.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Starting and ending each get the full time-out.
    if (!process.waitForStarted(m_timeoutMs)) {
        qDebug("%s could not start: %s", qPrintable(program), qPrintable(process.errorString()));
        return false;
    }
    if (!process.waitForFinished(m_timeoutMs)) {
        qDebug("%s did not end in time and was killed", qPrintable(program));
        process.kill();
        // Waits without limit so that the killed process is gone before QProcess is destroyed.
        process.waitForFinished(-1);
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    qDebug("%s %s failed: %s",
           qPrintable(program),
           qPrintable(arguments.join(QLatin1Char(' '))),
           process.readAllStandardError().trimmed().constData());
    return false;
}
