#pragma once

#include <QCoreApplication>

// The main window's translation context. The classes that carry the window's parts keep it for
// their texts, since translation files name it.
class KavroTexts
{
    Q_DECLARE_TR_FUNCTIONS(Kavro)
};
