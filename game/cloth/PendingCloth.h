// PLACEHOLDER: the cloth loader and manager that the game root object
// creates, until the cloth simulation lands.
#pragma once

class clothload {
public:
    void init() {}
    bool exec() { return true; }
};

class hClothManager {
public:
    explicit hClothManager(bool) {}
};
