/*
 * Supplies the help's POSIX wording, where an embedded newline splits the long rack note.
 */
#include "zubsim_names.h"

namespace zubsim {

const std::string_view kLibraryFile = "libzubsdk.so.1";
const std::string_view kDefaultRackPlace =
    "$XDG_STATE_HOME/mz4_ao_poweron_safe (~/.local/state when XDG_STATE_HOME is unset\n"
    "or relative)";

}  // namespace zubsim
