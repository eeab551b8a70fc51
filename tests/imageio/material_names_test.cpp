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

} // namespace
} // namespace tess::test
