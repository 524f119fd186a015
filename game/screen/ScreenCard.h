// The card write at the end of a play, as the match-flow screens ask for it:
// cue 2 writes the cards, cue 1 completes the write once cue 2 has finished.
// The card manager refuses a cue while a job of its kind runs; a refused
// cue 2 stays asked for and is asked again every frame until it is taken,
// so the write is never lost and the screens waiting for cue 1 go on.
#pragma once

#include <cstdint>

namespace screen {

class CardWrite {
public:
    static constexpr uint32_t kCUE_COMPLETE = 1;
    static constexpr uint32_t kCUE_WRITE = 2;

    // Asks for cue 2 now (the end of a play).
    static void request();
    // Once a frame from the judge, the pause and later screens: cue 2 again
    // while refused; cue 1 while the cards are being written and cue 2 has
    // finished.
    static void exec();
    // Only cue 2 again while refused: the arcade parent's every frame, so
    // that the screens after the pause need not ask.
    static void retry();
    static bool isPending() { return pending_; }
    static void reset() { pending_ = false; }

private:
    static bool tryWrite();
    static inline bool pending_ = false;
};

// The card windows of the screens after a point: the result window (with
// the card picture of each side that shows its result or ejects, when
// asked), the no-life-continue flags, the yes/no window; and their close.
void openCardWindows(bool cardPictures = true);
void closeCardWindows();

}  // namespace screen
