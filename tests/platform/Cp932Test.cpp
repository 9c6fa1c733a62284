#include <gtest/gtest.h>

#include "platform/Cp932.h"

TEST(Cp932, LenientConversionMarksDanglingLeadByte) {
  EXPECT_EQ(qv::Cp932ToUtf8("A\x82\xa0" "B\x82"), "A\xe3\x81\x82" "B\xef\xbf\xbd");
}
