#include "common/base_name.h"

#include <gtest/gtest.h>

namespace {

struct BaseNameCase {
    const char* path;
    const char* expected;
};

class BaseNameTest : public testing::TestWithParam<BaseNameCase> {};

TEST_P(BaseNameTest, DropsFolderAndExtension)
{
    EXPECT_EQ(tess::GetBaseName(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BaseNameTest,
    testing::Values(BaseNameCase{"C:\\pictures\\stone.wall.jpg", "stone.wall"},
                    BaseNameCase{"/home/ann/photos/brick.jpeg", "brick"},
                    BaseNameCase{"\\photos\\brick.jpeg", "brick"},
                    BaseNameCase{"/mixed\\folders/last\\name.png", "name"},
                    BaseNameCase{"stone.jpg", "stone"},
                    BaseNameCase{"Clipboard", ""},          // what a paste leaves as the input's name
                    BaseNameCase{"/photos/README", ""},     // no full stop after the last folder
                    BaseNameCase{"/photos.old/README", ""}, // a full stop in a folder does not count
                    BaseNameCase{"/photos/.png", ""},       // the only full stop comes first
                    BaseNameCase{"/photos/", ""}, BaseNameCase{"", ""},
                    BaseNameCase{"/photos/archive.", "archive"},
                    BaseNameCase{"/fotos/ziegel\xC3\xA4.tif", "ziegel\xC3\xA4"})); // UTF-8 names split whole

} // namespace
