#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "standard_streams.h"

namespace companion {

void WriteStandardStreamsAsBytes() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace companion
