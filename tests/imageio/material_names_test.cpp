// A map's role and material read from its file's name, as artists' tools name them.
#include "imageio/material_names.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

struct NameCase {
    const char* path;
    const char* stem;   // null: no role in the name
    const char* ending;
    MapRole role;
};

TEST(MaterialNames, TheRoleIsTheLongestWordTheNameEndsIn)
{
    const NameCase cases[] = {
        {"stone_basecolor.png", "stone", "_basecolor", MapRole::Colour},
        {"stone_Diff.JPG", "stone", "_Diff", MapRole::Colour},
        {"textures/stone-albedo.tif", "textures/stone", "-albedo", MapRole::Colour},
        {"./rock_nor_gl.png", "./rock", "_nor_gl", MapRole::NormalGl},
        {"rock_nor_dx.png", "rock", "_nor_dx", MapRole::NormalDx},
        {"rock_normal_dx.png", "rock", "_normal_dx", MapRole::NormalDx}, // not "_dx" after "normal"
        {"rock_normal.png", "rock", "_normal", MapRole::NormalGl},
        {"rock_disp.16.png", nullptr, nullptr, MapRole::Colour},          // the role ends the name before its suffix
        {"rock_height.png", "rock", "_height", MapRole::Height},
        {"rock_rough.png", "rock", "_rough", MapRole::Mask},
        {"rock_ao.png", "rock", "_ao", MapRole::Mask},
        {"rock_metallic.png", "rock", "_metallic", MapRole::Mask},
        {"rock_base_color.png", "rock", "_base_color", MapRole::Colour},   // not "_color" after "base"
        {"ao.png", nullptr, nullptr, MapRole::Colour},                     // a role, but no material before it
        {"_ao.png", nullptr, nullptr, MapRole::Colour},
        {"cacao.png", nullptr, nullptr, MapRole::Colour},                  // a word only after "_" or "-"
        {"photo.jpg", nullptr, nullptr, MapRole::Colour},
    };
    for (const NameCase& c : cases) {
        const std::optional<MapName> name = MapNameOf(QString::fromUtf8(c.path));
        ASSERT_EQ(name.has_value(), c.stem != nullptr) << c.path;
        if (!name)
            continue;
        EXPECT_EQ(name->stem, QString::fromUtf8(c.stem)) << c.path;
        EXPECT_EQ(name->ending, QString::fromUtf8(c.ending)) << c.path;
        EXPECT_EQ(name->role, c.role) << c.path;
    }
}

TEST(MaterialNames, RoleWordsAsTypedInAnyCase)
{
    ASSERT_NE(RoleWordNamed(QStringLiteral("NOR_DX")), nullptr);
    EXPECT_EQ(RoleWordNamed(QStringLiteral("NOR_DX"))->role, MapRole::NormalDx);
    EXPECT_EQ(RoleWordNamed(QStringLiteral("sheen")), nullptr);
    EXPECT_TRUE(RoleWordList().endsWith(QLatin1String("opacity or mask")));
}

// Every role's own ending names that role again, so a map saved under it reopens as
// what it was.
TEST(MaterialNames, ARolesEndingIsReadBackAsThatRole)
{
    for (const RoleFacts& facts : kRoles) {
        const QString ending = RoleEnding(facts.role);
        const std::optional<MapName> name = MapNameOf(QStringLiteral("out/stone") + ending + QStringLiteral(".png"));
        ASSERT_TRUE(name.has_value()) << facts.name;
        EXPECT_EQ(name->role, facts.role) << facts.name;
        EXPECT_EQ(name->ending, ending) << facts.name;
        EXPECT_EQ(name->stem, QStringLiteral("out/stone")) << facts.name;
    }
}

TEST(MaterialNames, AMapsOutputIsTheNameGivenWithItsEnding)
{
    const struct {
        const char* output;
        const char* expected;
    } cases[] = {
        {"out.png", "out_nor_gl.png"},
        {"tiles/out.tif", "tiles/out_nor_gl.tif"},  // the name's own extension, its folder kept
        {"tiles/out", "tiles/out_nor_gl.png"},      // none: the format's
        {"tiles/out.v2.png", "tiles/out.v2_nor_gl.png"},
        {"dir.d/out", "dir.d/out_nor_gl.png"},      // a dot in a folder is no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapOutputName(QString::fromUtf8(c.output), QStringLiteral("_nor_gl"), QStringLiteral(".png")),
                  QString::fromUtf8(c.expected))
            << c.output;
}

TEST(MaterialNames, AMapOfAnotherSizeIsNamedWithBothSizes)
{
    EXPECT_EQ(OtherSizeText(QStringLiteral("n.png"), {512, 256}, QStringLiteral("c.png"), {1024, 512}),
              QStringLiteral("n.png is 512 x 256 pixels, not 1024 x 512 as c.png; the maps of a material are of one size"));
}

} // namespace
} // namespace tess::test
