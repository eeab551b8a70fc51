#pragma once
// The texture methods, one row each: how the run makes the edges meet. The window's
// list, the command line's names and help, the run's memory estimate and the run itself
// all read this table, so a new method is one row here and its own pair of engine files.
//
// A method works in two steps, so that every map of a material tiles alike: `plan`
// decides from a guide picture (the material's colour map, height weighted in;
// texture_run.h) and `apply` makes one map's edges meet by that decision, as what the
// map is (map_roles.h). A method's own files give a typed pair, and the row takes it as
// PlanStep<PlanX>, ApplyStep<ApplyX> (method_plan.h). With the guide the picture
// itself, plan then apply is the method on that picture.
#include "engine/blend_edges.h"
#include "engine/map_roles.h"
#include "engine/method_plan.h"
#include "engine/picture_view.h"

#include <cstdint>
#include <span>

namespace tess {

// In the order of the table's rows.
enum class TextureMethod { Mirror, Smooth, Cut, Patch };

struct TextureSettings;

struct MethodRow {
    TextureMethod id;
    const char* name;  // on the command line, lower case
    const char* label; // in the window's list
    const char* tip;   // the window's tooltip and the command line's help
    bool bands;        // works in bands along the edges, so reads the strengths
    // Reads the edge of each axis the band lies at (top or bottom, left or right); a
    // method with bands that does not lays each band across its wrap, its larger half
    // at the bottom (right) edge, the smaller at the top (left).
    bool edges;
    // The bytes a pixel of one map the method's scratch adds to the run's peak, with
    // the map's layout; maps are made one after the other, so the most of them counts.
    std::uint64_t (*scratchBytes)(const LayoutFacts& facts);
    // Whether the plan looks at the guide's pixels; a run makes a guide (and counts its
    // memory) only for a method that does.
    bool guided;
    // Decides from the guide, which it only reads, at the maps' size.
    PlanFunction plan;
    // Makes the edges of `map`, a copy of one work picture, meet by the plan; arguments
    // checked by the run.
    ApplyFunction apply;
};

// Every row, in the order of TextureMethod; the first is the start setting.
std::span<const MethodRow> TextureMethods();

const MethodRow& MethodOf(TextureMethod method);

} // namespace tess
