#pragma once
// The names of a material's maps: a map's file is named for its material and its role,
// stone_basecolor.png or stone-nor_gl.tif, so the role of a map and the material it
// belongs to are read from its name. kRoleWords is the one table of the words artists'
// tools end a map's name with (after "_" or "-", in any case), each with its role.
//
// MapNameOf splits a file's name without its extension into the material's stem
// (folders included, so two folders' stone maps are two materials) and the ending
// that names the role ("_nor_gl", as written), the longest word that fits; none when
// the name ends in no word of the table. RoleWordNamed finds a word as a user types it
// (--map normal=...).
//
// ColoursOf says how a map of the role is decoded (picture_result.h): a colour map as
// viewers show it, in sRGB; a normal, height or mask map with its numbers as stored,
// for no profile or gamma of its file makes them colours.
#include "engine/map_roles.h"
#include "imageio/picture_result.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tess {

struct RoleWord {
    const char* word;
    MapRole role;
};

inline constexpr RoleWord kRoleWords[] = {
    {"basecolor", MapRole::Colour}, {"basecolour", MapRole::Colour}, {"base_color", MapRole::Colour},
    {"albedo", MapRole::Colour},    {"diffuse", MapRole::Colour},    {"diff", MapRole::Colour},
    {"color", MapRole::Colour},     {"colour", MapRole::Colour},     {"col", MapRole::Colour},
    {"normal", MapRole::NormalGl},  {"normal_gl", MapRole::NormalGl}, {"nor_gl", MapRole::NormalGl},
    {"nrm", MapRole::NormalGl},     {"normal_dx", MapRole::NormalDx}, {"nor_dx", MapRole::NormalDx},
    {"height", MapRole::Height},    {"displacement", MapRole::Height}, {"disp", MapRole::Height},
    {"roughness", MapRole::Mask},   {"rough", MapRole::Mask},        {"ao", MapRole::Mask},
    {"occlusion", MapRole::Mask},   {"metallic", MapRole::Mask},     {"metalness", MapRole::Mask},
    {"metal", MapRole::Mask},       {"gloss", MapRole::Mask},        {"opacity", MapRole::Mask},
    {"mask", MapRole::Mask},
};

struct MapName {
    QString stem;   // "textures/stone"
    QString ending; // "_nor_gl", as the name writes it
    MapRole role;
};

std::optional<MapName> MapNameOf(const QString& path);
// The role a map's name says, colour where it says none.
MapRole GuessedRole(const QString& path);
const RoleWord* RoleWordNamed(const QString& word);

inline Colours ColoursOf(MapRole role) { return FactsOf(role).colour ? Colours::Shown : Colours::Stored; }

// "basecolor, basecolour, ... or mask", for help and refusals.
QString RoleWordList();

// The ending a map of `role` is given where its own name has none for that role: "_"
// and the role's first word in the table ("_basecolor", "_normal"), which MapNameOf reads
// back as that role.
QString RoleEnding(MapRole role);

// Where a map's texture goes when a material's outputs are named after `output`: its
// folder and name with the map's ending after it ("out.png", "_normal": "out_normal.png"),
// and `extension` (".png") when `output` has none of its own.
QString MapOutputName(const QString& output, const QString& ending, const QString& extension);

// Why a map cannot join a material whose first map `first` is of another size:
// "stone_n.png is 512 x 512 pixels, not 1024 x 1024 as stone_col.png; ...".
QString OtherSizeText(const QString& name, QSize size, const QString& first, QSize firstSize);

} // namespace tess
