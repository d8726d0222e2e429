#pragma once

// Registers the compiled resource tree before main() runs and removes it at exit; the tree
// lives in a static library, whose registration would otherwise never be linked in.
class ResourceInitializer
{
public:
    ResourceInitializer();
    ~ResourceInitializer();
};
