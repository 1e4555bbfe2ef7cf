// The values the kill test's writer writes: k's value, exactly the same in writer and checker.
#pragma once

namespace zubsim_test {

inline float Churned(long k) { return static_cast<float>(k % 2001 - 1000) / 100.0f; }

}  // namespace zubsim_test
