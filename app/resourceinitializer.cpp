/*
 * Registers four compiled resource sets when the static object at the end is constructed, and
 * removes them in reverse order when it is destroyed at exit.
 */
#include "app/resourceinitializer.h"

#include <QtGlobal>

static void initResources()
{
    Q_INIT_RESOURCE(kavro);
    Q_INIT_RESOURCE(translations);
    Q_INIT_RESOURCE(hover);
    Q_INIT_RESOURCE(crashreporter);
}

static void cleanupResources()
{
    Q_CLEANUP_RESOURCE(crashreporter);
    Q_CLEANUP_RESOURCE(hover);
    Q_CLEANUP_RESOURCE(translations);
    Q_CLEANUP_RESOURCE(kavro);
}

ResourceInitializer::ResourceInitializer()
{
    initResources();
}

ResourceInitializer::~ResourceInitializer()
{
    cleanupResources();
}

static ResourceInitializer resourceInitializer;
