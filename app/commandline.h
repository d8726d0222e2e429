#pragma once

#include <QStringList>

// The program's arguments (the program's own name first) and the mode they select. Mode words
// match exactly and case-sensitively.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments);
    CommandLine(int argc, char **argv);

    bool isCrashReport() const;
    bool isUpdate() const;
    bool isFeedCheck() const;
    bool hasArgument() const;
    QString argument() const;
    QString parameter() const;

private:
    QStringList m_arguments;
};
