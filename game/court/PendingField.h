// PLACEHOLDER: the court as far as the match reads and writes it, until the
// court stage lands: its stage number, which the match writes directly.
#pragma once

class field {
public:
    int stage = -1;
};
