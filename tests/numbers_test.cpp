// The command line's numbers held exactly: the decimals of --tolerance, and the check of a value
// read back against the one planned within it.
#include "numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using companion::ExactDecimal;

TEST(ExactDecimalTest, HoldsTheDigitsWrittenAndRefusesAnyOtherText) {
  const struct {
    const char* text;
    bool taken;
    const char* digits;
    std::int64_t exponent;
  } cases[] = {
      {"0.1", true, "1", -1},
      {"5", true, "5", 0},
      {".5", true, "5", -1},
      {"5.", true, "5", 0},
      {"0120.0500", true, "12005", -2},
      {"1000", true, "1", 3},
      {"000.000", true, "", 0},
      {"0.000000059604644775390626", true, "59604644775390626", -24},
      {"", false, "", 0},
      {".", false, "", 0},
      {"1.2.3", false, "", 0},
      {"-1", false, "", 0},
      {"+1", false, "", 0},
      {"1e3", false, "", 0},
      {" 1", false, "", 0},
      {"1,5", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = companion::ParseExactDecimal(c.text);
    ASSERT_EQ(parsed.has_value(), c.taken);
    if (!parsed) continue;
    EXPECT_EQ(parsed->digits, c.digits);
    EXPECT_EQ(parsed->exponent, c.exponent);
    EXPECT_FALSE(parsed->negative);
  }
}

TEST(ExactDecimalTest, AReadPassesWhenItIsTheFloatOfANumberWithinTheTolerance) {
  const float up = std::numeric_limits<float>::infinity();
  auto after = [up](float value) { return std::nextafter(value, up); };
  auto before = [up](float value) { return std::nextafter(value, -up); };
  const float largest = std::numeric_limits<float>::max();
  const struct {
    const char* what;
    float read;
    float planned;
    const char* tolerance;
    bool passes;
  } cases[] = {
      // The float of 1.1 lies a little above it, and 1.0 a little more than 0.1 below it.
      {"1.0 read, 1.1 planned", 1.0f, 1.1f, "0.1", true},
      {"1.1 read, 1.0 planned", 1.1f, 1.0f, "0.1", true},
      {"the float above 1.1", after(1.1f), 1.0f, "0.1", false},
      {"the float below 1.0", before(1.0f), 1.1f, "0.1", false},
      {"0.1 and 0.2 make 0.3", 0.3f, 0.1f, "0.2", true},
      {"0.5 away", 0.5f, 0.0f, "0.5", true},
      {"a float past 0.5 away", after(0.5f), 0.0f, "0.5", false},
      {"0.6 from 0.1 at 0.5", 0.6f, 0.1f, "0.5", true},
      {"a float past 0.6 from 0.1 at 0.5", after(0.6f), 0.1f, "0.5", false},
      {"negative values, below", -10.1f, -10.0f, "0.1", true},
      {"negative values, past", before(-10.1f), -10.0f, "0.1", false},
      {"the planned float at 0", 1.1f, 1.1f, "0", true},
      {"the float above at 0", after(1.1f), 1.1f, "0", false},
      {"the float below at 0", before(1.1f), 1.1f, "0", false},
      {"either zero at 0", -0.0f, 0.0f, "0", true},
      // 1 + 2^-24 lies halfway between 1.0 and the float above, and is held as 1.0, the even one.
      {"halfway up: the even float", after(1.0f), 1.0f, "0.000000059604644775390625", false},
      {"a hair past halfway up", after(1.0f), 1.0f, "0.000000059604644775390626", true},
      {"halfway down: the even float", before(1.0f), 1.0f, "0.0000000298023223876953125", false},
      {"a hair past halfway down", before(1.0f), 1.0f, "0.0000000298023223876953126", true},
      // Past the largest float, a number is held as an infinity: every float read passes.
      {"a tolerance past every float", largest, -largest,
       "10000000000000000000000000000000000000000", true},
      {"no number", std::nanf(""), 1.0f, "10000000000000000000000000000000000000000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto tolerance = companion::ParseExactDecimal(c.tolerance);
    ASSERT_TRUE(tolerance);
    EXPECT_EQ(companion::WithinTolerance(c.read, c.planned, *tolerance), c.passes);
  }
}

}  // namespace
