/*
 * Checks that FolderWithSeparator adds a slash only where the folder lacks a closing slash or
 * backslash; an empty text becomes a lone slash.
 */
#include "common/program_state.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderWithSeparatorTest, EndsWithExactlyOneSeparator)
{
    EXPECT_EQ(tess::FolderWithSeparator("/opt/tessellary"), "/opt/tessellary/");
    EXPECT_EQ(tess::FolderWithSeparator("/opt/tessellary/"), "/opt/tessellary/");
    EXPECT_EQ(tess::FolderWithSeparator("/"), "/");
    EXPECT_EQ(tess::FolderWithSeparator("C:\\"), "C:\\");
    EXPECT_EQ(tess::FolderWithSeparator(""), "/");
}

} // namespace
