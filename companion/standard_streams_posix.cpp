#include "standard_streams.h"

namespace companion {

// POSIX streams have no text mode.
void WriteStandardStreamsAsBytes() {}

}  // namespace companion
