// PLACEHOLDER: what the sound and the umpire calls read of the screens,
// until those land. The sound object owns one; tests fill it. Each block
// names what replaces it.
#pragma once

struct PendingSoundGame {
    // The opponent is the other side's first slot, the partner the slot two
    // along (doubles).
    static long opponentSlot(long plno) { return (plno + 1) & 1; }
    static long partnerSlot(long plno) { return (plno + 2) & 3; }
};
