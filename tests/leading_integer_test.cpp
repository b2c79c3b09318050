#include "textio/leading_integer.hpp"

#include <gtest/gtest.h>

TEST(LeadingInteger, Basic) { EXPECT_EQ(qorvalen::leading_integer(" 12x"), 12); }
