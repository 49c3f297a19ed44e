/*
 * Checks the conversions, equality, member access and readable form of TOfficeValue on values
 * built in memory, without calling a suite.
 */
#include <gtest/gtest.h>

#include "testing/office_recorder.h"

namespace orb {
namespace {

TEST(OfficeValue, ConversionsAndDescriptions) {
  EXPECT_EQ(TOfficeValue().AsInt(), 0);
  EXPECT_EQ(TOfficeValue().AsString(), "");
  EXPECT_EQ(TOfficeValue::Float(2.5f).AsInteger(), 2);  // halves to even
  EXPECT_EQ(TOfficeValue::Enum("com.sun.star.style.ParagraphAdjust", 3).AsInt(), 3);
  EXPECT_TRUE(TOfficeValue::Short(1).AsBool());
  EXPECT_EQ(TOfficeValue::Short(1).Describe(), "short 1");
  // The number is the same, but a plain int makes a Long, and equality includes the kind.
  EXPECT_NE(TOfficeValue::Short(1), TOfficeValue(1));
  auto line = TOfficeValue::Struct("com.sun.star.table.BorderLine", {{"Color", 255}, {"OuterLineWidth", 2}});
  EXPECT_EQ(line.Describe(), "BorderLine{Color=255, OuterLineWidth=2}");
  line.SetMember("Color", 7);
  EXPECT_EQ(line.Member("Color").AsInt(), 7);
  EXPECT_THROW(line.Member("Width"), EOfficeError);
  // The text does not parse as a number, and the parser's own exception must surface as
  // EOfficeError.
  EXPECT_THROW(TOfficeValue("x").AsInteger(), EOfficeError);
}

}  // namespace
}  // namespace orb
