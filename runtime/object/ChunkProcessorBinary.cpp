#include "runtime/object/ChunkProcessorBinary.h"

namespace pelorin {

bool ChunkProcessorBinary::_verifyClass = false;
bool ChunkProcessorBinary::_verifyCRC = false;

}  // namespace pelorin
