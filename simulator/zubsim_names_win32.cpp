/*
 * Supplies the help's Windows wording; the doubled backslash prints as one.
 */
#include "zubsim_names.h"

namespace zubsim {

const std::string_view kLibraryFile = "ZUBSDK.dll";
const std::string_view kDefaultRackPlace = "%LOCALAPPDATA%\\mz4_ao_poweron_safe";

}  // namespace zubsim
