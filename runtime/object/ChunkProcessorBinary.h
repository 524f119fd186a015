// pelorin::ChunkProcessorBinary: the binary chunk reader's switches, set when
// the object system starts.
#pragma once

namespace pelorin {

class ChunkProcessorBinary {
public:
    // Check each library of a file against the running one.
    static bool _verifyClass;
    // Check the body's CRC (the body is then read into memory first).
    static bool _verifyCRC;
};

}  // namespace pelorin
