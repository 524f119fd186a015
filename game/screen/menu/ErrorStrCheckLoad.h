// errorStrCheckLoad: reads the banned-word list of the name check once at
// start-up, stepped by the start-up load screen. The bytes stay in the one
// static load item for the whole run, so the name entry reads them without
// a reference to this loader. Owned by the root; game thread only.
#pragma once

#include <cstdint>

namespace KScene {
class LoadItem;
}

class errorStrCheckLoad {
public:
    static constexpr const char* kPATH = "./resource/language/error_check.bin";
    // The list's last word, shared by the list files and the reader: three
    // full-width number signs, a character that no name is built from.
    static constexpr char kTERMINATOR[7] = "\x81\x94\x81\x94\x81\x94";
    static constexpr int kTERMINATOR_BYTES = 6;

    errorStrCheckLoad() = default;
    virtual ~errorStrCheckLoad();
    errorStrCheckLoad(const errorStrCheckLoad&) = delete;
    errorStrCheckLoad& operator=(const errorStrCheckLoad&) = delete;

    // Step 0, no load item (one still held is given back).
    void init();
    // Once a frame: 1 once the list has been read (or found missing), else 0.
    long exec();
    void finish();

    int32_t getStep() const { return slStep_; }

    static KScene::LoadItem* load_item_;

private:
    int32_t slStep_ = 0;
};
