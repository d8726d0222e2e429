/*
 * Keeps the program's arguments as one list and answers, by position and exact word, which mode
 * they select.
 */
#include "app/commandline.h"

CommandLine::CommandLine(const QStringList &arguments)
    : m_arguments(arguments)
{
}

CommandLine::CommandLine(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        m_arguments << QString::fromLocal8Bit(argv[i]);
}

bool CommandLine::isCrashReport() const
{
    // A mode that takes a parameter needs three entries; "crash" with nothing after it does not
    // select it.
    return m_arguments.size() >= 3 && argument() == QLatin1String("crash");
}

bool CommandLine::isUpdate() const
{
    return m_arguments.size() >= 3 && argument() == QLatin1String("update");
}

bool CommandLine::isFeedCheck() const
{
    return hasArgument() && argument() == QLatin1String("check-feed");
}

bool CommandLine::hasArgument() const
{
    return m_arguments.size() >= 2;
}

QString CommandLine::argument() const
{
    // An index past the end gives an empty string.
    return m_arguments.value(1);
}

QString CommandLine::parameter() const
{
    return m_arguments.value(2);
}
