// _sPrimitive: immediate primitives, their per-frame vertex work buffer and
// attribute store.
//
// PLACEHOLDER: only the frame's reset stands so far, and there is no work
// buffer yet for it to empty; the primitives land with the text drawing.
#pragma once

class _sPrimitive {
public:
    // Empties the work buffer and the attribute store at the end of every
    // frame's execution.
    static void reset();
};
