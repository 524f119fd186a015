// PLACEHOLDER: the least of the players and their loaders that the game root
// object creates and calls, until the players land. Nothing here plays.
#pragma once

class player {
public:
    virtual ~player() = default;
};

class playerManager {
public:
    void set_port() {}
};

class playerload {};
class motionload {};
