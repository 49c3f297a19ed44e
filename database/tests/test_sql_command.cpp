#include "database/sql_command.h"

#include <gtest/gtest.h>

namespace orb {
namespace {

TEST(SqlFormat, PlaceholdersBecomeParameters) {
  SqlCommand c = SqlFormat("insert into T (A, B, C) VALUES(%D, '%S', %.3F)", {7, "O'Hara", 1000.5});
  EXPECT_EQ(c.Text(), "insert into T (A, B, C) VALUES(?, ?, ?)");
  ASSERT_EQ(c.Params().size(), 3u);
  EXPECT_EQ(std::get<long long>(c.Params()[0]), 7);
  EXPECT_EQ(std::get<std::string>(c.Params()[1]), "O'Hara");
  EXPECT_DOUBLE_EQ(std::get<double>(c.Params()[2]), 1000.5);
}

}  // namespace
}  // namespace orb
