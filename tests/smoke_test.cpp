/*
 * Checks that Format turns 42 into 2A under %.2x.
 */
#include <gtest/gtest.h>
#include "framework/SysUtils.h"
TEST(Format, Basics) {
  EXPECT_EQ(qz::Format("Invalid base64 character code: 0x%.2x", {42}), "Invalid base64 character code: 0x2A");
}
