// PLACEHOLDER: the least of the game's card manager that the game root object
// calls every frame, until the card sequences land: no card is ever locked,
// so its outputs stay off; a shutdown drives them off over five frames
// (isJVSFinish), as the real one does.
#pragma once

class cardManager {
public:
    void reset_count_jvs_output() {}
    void exec_jvs_output() { ++outputFrames; }
    void exec_automatic_all_slot() { ++automaticFrames; }
    void finish() {}
    bool isRequest() const { return request_; }
    // The first call sets the request; true once the count has run out.
    bool isJVSFinish() {
        if (!request_) {
            request_ = true;
            count_ = 5;
            return false;
        }
        if (count_ < 0) return true;
        --count_;
        return false;
    }

    long outputFrames = 0;
    long automaticFrames = 0;

private:
    bool request_ = false;
    int count_ = 0;
};
