#include "app/resourceinitializer.h"

#include <QtGlobal>

static void initResources()
{
    Q_INIT_RESOURCE(kavro);
    Q_INIT_RESOURCE(translations);
    Q_INIT_RESOURCE(hover);
}

static void cleanupResources()
{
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
