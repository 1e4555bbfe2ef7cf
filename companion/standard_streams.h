// Standard output and error carry the bytes written, whatever the platform: the trace
// lines end in CR LF already, and a text-mode stream would make that CR CR LF.
#pragma once

namespace companion {

void WriteStandardStreamsAsBytes();

}  // namespace companion
