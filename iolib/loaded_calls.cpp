#include "loaded_calls.h"

#include <string>
#include <type_traits>

#include "loaded_library.h"

namespace iolib {

namespace {

// The bytes a 32-bit caller pushes for these parameters: each in a 4-byte slot, as the
// decorated names of __stdcall functions count them.
template <typename Result, typename... Parameters>
constexpr unsigned StackBytes(Result (*)(Parameters...)) {
  return (0U + ... + static_cast<unsigned>((sizeof(Parameters) + 3) / 4 * 4));
}

}  // namespace

std::variant<std::unique_ptr<LoadedCalls>, UnusableLibrary> LoadedCalls::Open() {
  const OpenedLibrary library = OpenProgramLibrary();
  if (library.module == nullptr) return UnusableLibrary{library.file, library.problem};
  Functions functions;
  std::string missing, misfits;
  const auto find = [&](auto& pointer, const char* name) {
    const FoundFunction found = FindFunction(library.module, name, StackBytes(pointer));
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(found.address);
    if (found.address != nullptr) return;
    if (found.misfit.empty()) {
      missing += (missing.empty() ? "" : ", ") + std::string(name);
    } else {
      misfits += (misfits.empty() ? "" : ", ") + found.misfit + " for " + name + " (" +
                 std::to_string(StackBytes(pointer)) + " bytes expected)";
    }
  };
#define IOLIB_FIND(kind, name) find(functions.name, #name);
  ZUBSDK_FUNCTIONS(IOLIB_FIND)
#undef IOLIB_FIND
  // The module stays loaded, as a linked one would: the program may end at any call.
  if (!misfits.empty())
    return UnusableLibrary{library.file, "its names say another argument size: " + misfits};
  if (!missing.empty()) return UnusableLibrary{library.file, "it lacks " + missing};
  return std::unique_ptr<LoadedCalls>(new LoadedCalls(functions));
}

}  // namespace iolib
