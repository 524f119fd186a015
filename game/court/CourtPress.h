// courtPress: the press photographers around the court, one scene object per
// skeleton of the stage's press model, and the ending press that a scripted
// scene switches on. No motion of its own; the officials' manager owns the
// one instance per stage. Game thread only.
#pragma once

#include <cstdint>

namespace KScene {
class SceneObj;
class SceneDatabase;
}  // namespace KScene

class courtPress {
public:
    courtPress() = default;
    ~courtPress() { finish(); }
    courtPress(const courtPress&) = delete;
    courtPress& operator=(const courtPress&) = delete;

    void initPerMatch();
    void makeTree();
    void initPerPoint() {}
    void exec() {}
    void draw();
    void finish();

    // The end of a root node's name: -1 for "_N", +1 for "_S", else 0.
    static int32_t endOfName(const char* name);
    // Takes the script's press switch of this frame.
    void updateShowEndingPress();
    // The objects draw adds to the scene this frame; out holds at least
    // photographerCount + endingPressCount entries. Returns their number.
    long getDrawList(KScene::SceneObj** out) const;

    // ---- members, in order ----
    KScene::SceneObj** photographers = nullptr;
    int32_t photographerCount = 0;
    int32_t* photographerEnd = nullptr;
    KScene::SceneObj** endingPress = nullptr;
    int32_t endingPressCount = 0;
    uint8_t showEndingPress = 0;
};
