/*
 * Puts the question through Tools::askQuestion and returns its answer; the texts name the Kavro
 * translation context because a free function has none.
 */
#include "app/secondinstance.h"

#include <QCoreApplication>

#include "core/tools.h"

bool askForSecondInstance()
{
    return Tools::askQuestion(
            QCoreApplication::translate("Kavro", "Kavro is already running"),
            QCoreApplication::translate(
                    "Kavro",
                    "Kavro is already running. Do you want to start another instance anyway?"),
            false,
            false,
            0,
            true);
}
