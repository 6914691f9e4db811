#pragma once
#include <memory>

class Engine;

// The one application object. It owns the engine; every part of the program
// reaches the engine as App()->Engine.
class Kestrome {
public:
    Kestrome();
    virtual ~Kestrome();
    Kestrome(const Kestrome&) = delete;
    Kestrome& operator=(const Kestrome&) = delete;

    std::unique_ptr<::Engine> Engine;
};

// The registered application object, or nullptr before it exists.
Kestrome* App();
