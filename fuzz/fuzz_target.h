// The one entry point every fuzz target defines, as libFuzzer calls it; replay_main.cpp calls
// it too, for each file of a corpus, where no libFuzzer is linked.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
