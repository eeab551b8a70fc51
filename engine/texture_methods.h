#pragma once
// The texture methods, one row each: how the run makes the edges meet. The window's
// list, the command line's names and help, the run's memory estimate and the run itself
// all read this table, so a new method is one row here and its own pair of engine files.
#include "engine/blend_edges.h"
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
    bool bands;        // works in bands along the edges, so reads the strengths and edges
    // The bytes a pixel of the texture the method's scratch adds to the run's peak.
    std::uint64_t (*scratchBytes)(const LayoutFacts& facts);
    // Makes the edges of `texture`, a copy of the work picture, meet; arguments checked by the run.
    void (*apply)(PictureView texture, const TextureSettings& settings, InstructionSet set, int threads);
};

// Every row, in the order of TextureMethod; the first is the start setting.
std::span<const MethodRow> TextureMethods();

const MethodRow& MethodOf(TextureMethod method);

} // namespace tess
