#pragma once
// The texture run: the selected region of the input picture made into a seamless
// texture in one call, as the window, the command line and the tests all make it.
//
// PlanTexture is PlanCapture with the settings' resize flag and output size: the
// region to copy and the size of the work picture and the texture, with its errors.
//
// MakeTexture captures the planned region of `input` into `work` (resampled when the
// plan says so), copies `work` into `texture` and blends the texture's edges with the
// settings' strengths and edges. Both views are the caller's memory, each exactly
// plan.workWidth x plan.workHeight (any bytesPerLine, padding and bottom-up rows
// included; nothing beyond their pixels is written). The settings' method (its row in
// texture_methods.h) says how the edges are made to meet: Mirror blends them
// (BlendEdges), Smooth removes the smooth component (SmoothTexture, strengths and edges
// unused), Cut switches to the partner along a path of least error (CutEdges), Patch
// rebuilds a band across both wraps from the picture's own patches (PlanPatch, then
// ApplyPatch, with the settings' seed; edges unused). With evenLight every map but a
// normal map has its light evened out first (EvenLight with lightRadius), and Smooth
// then closes the edges' mean disagreement within the low-pass's reach of the wrap
// (CloseMeanSteps) rather than spreading it over the tile as a ramp (smooth_texture.h);
// a method that plans from a guide plans from the evened-out pictures. `work` ends
// holding the captured region unblended (its light as it was); the X samples of both
// are the input's (resampled with the rest when resizing). Everything is checked
// before the first byte is written: a work size of more than kMaxTransferPixels is
// "Overflow", a strength outside 0..100, a negative seed, a light radius outside its
// rule's range (with evenLight), a method with no row, an instruction
// set the processor lacks, a view that does not match the plan or whose rows overlap,
// views of different pixel layouts, 16-bit views at odd addresses when resampling, and
// views that share memory are invalid arguments (EngineError). The failures left
// after the checks, the resampler finding no memory for a block's scratch or a method
// for its own (the blend's weights, Smooth's tables, Cut's path, Patch's pyramid and
// field), come once some of the pictures are written (they are then unspecified, as
// after a stop). Every allocation that fails, `progress`'s own included, is EngineError "Out of
// memory": no std::bad_alloc leaves the run. Keeping the views alive and apart from other writers is the caller's.
//
// Layouts: the input, work and texture share one pixel layout, and every method works
// at its sample size, with its alpha, as each operation's own notes say; slices, the
// copy and the memory checks count the layout's pixel bytes.
//
// A run may report its progress and be stopped: `progress` (when given) is called on the
// running thread between slices of the work with the share done so far, 0 to 100, and
// the run stops at once when it returns false. MakeTexture then returns false, and what
// the two views hold is unspecified; true means the texture is whole. The capture,
// copied or resampled, and the copy go a few megabytes at a time; inside the method the
// run's thread calls it between rows (the method asks RunGoesOn, loop_pool.h), so a
// stop takes effect within a row's work of any stage.
//
// `threads` is the most threads the run may use, the calling one included (0: every
// usable core, ThreadsFor); the capture and copy, even light, Smooth and Patch share
// their work among them, the other methods run on one thread a map. The texture's
// bytes are the same for any number.
//
// MakeMaterial is the run for the maps of one material, each with its input (all of
// one size), its role and its own work picture and texture, checked as MakeTexture
// checks its one pair and all apart from one another. Every map is captured by the one
// plan; then the method plans once from the guide and applies that plan to every map
// (texture_methods.h), so all tile alike. The guide is the first colour map's work
// picture as it is, or, where the material also has a height map, that colour with the
// height weighted in: a picture of the colour's layout (its alpha kept) whose colour
// lanes are the mean of the colour and the height's first lane, each on its own scale,
// on the colour's,
//   g = (c / cMax + h / hMax) / 2 * cMax,
// exact in whole numbers and rounded half to even (with float samples as computed,
// clamped to an integer colour's range), so that the plan runs at the colour's depth
// as it does for the colour alone. It is scratch of one colour pixel a pixel, made only
// for a method that looks at its guide (its row's `guided`). Without a colour map the
// height's work picture guides, without either the first map's. A resampled normal
// map's work picture is made unit length again. Every map is captured and copied in
// blocks of rows shared among the threads (one for every 4 MB of work pictures, so that
// no thread is started for less than it saves), each block copied into the texture
// straight after its capture; maps are applied side by side, each with its share of the
// threads, and the progress runs over the captures and ends at the applying. A map
// of one role may be made on its own in a material of one: MakeTexture is MakeMaterial
// of one colour map.
//
// MakeMaterialInPlace is MakeMaterial where the plan takes every map's picture whole at
// 1 : 1 (IsWholePicture), without a work picture: each map's picture becomes its texture,
// byte for byte the texture MakeMaterial makes of it, as every method (its even light,
// its plan from the guide and its apply) reads and writes only the texture, never the
// work picture. So the run adds no picture, only the method's scratch (and a made
// guide). Its checks are MakeMaterial's, with a plan that is not the whole of a picture,
// and pictures that share memory, invalid arguments; its progress starts at 90 %, where
// the method begins; a stop leaves the pictures unspecified.
#include "engine/picture_view.h"
#include "engine/blend_edges.h"
#include "engine/capture_selection.h"
#include "engine/map_roles.h"
#include "engine/texture_methods.h"
#include "engine/texture_rules.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tess {

struct TextureSettings {
    std::int32_t verticalStrength = kStrengthRule.start; // percent, 0..100 (texture_rules.h)
    VerticalEdge verticalEdge = VerticalEdge::Bottom;
    std::int32_t horizontalStrength = kStrengthRule.start;
    HorizontalEdge horizontalEdge = HorizontalEdge::Right;
    bool resize = false; // resample the region to outputWidth x outputHeight
    std::int32_t outputWidth = 0, outputHeight = 0;
    TextureMethod method = TextureMethod::Mirror;
    std::int32_t seed = kSeedRule.start; // the patch method's random choices (texture_rules.h)
    bool evenLight = false; // even out the light before the method (even_light.h)
    std::int32_t lightRadius = kLightRadiusRule.start; // its low-pass's sigma, percent of the shorter side
    bool operator==(const TextureSettings&) const = default;
};

CapturePlan PlanTexture(int inputWidth, int inputHeight, const SelectionRect& selection,
                        const TextureSettings& settings);

using RunProgress = std::function<bool(int percent)>;

bool MakeTexture(ConstPictureView input, const CapturePlan& plan, const TextureSettings& settings,
                 PictureView work, PictureView texture, InstructionSet set = BestInstructionSet(),
                 const RunProgress& progress = {}, int threads = 0);

struct MaterialMap {
    ConstPictureView input;
    MapRole role = MapRole::Colour;
    PictureView work, texture;
};

// Whether a material of these roles is guided by a picture made for it (colour and
// height both, and a method that plans from its guide's pixels), whose bytes the
// caller's memory check counts.
bool GuideIsMade(TextureMethod method, std::span<const MapRole> roles);

bool MakeMaterial(std::span<const MaterialMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                  InstructionSet set = BestInstructionSet(), const RunProgress& progress = {}, int threads = 0);

// Whether the plan takes a picture of this size whole at 1 : 1, so that its work picture
// would be a copy of it.
bool IsWholePicture(const CapturePlan& plan, int width, int height);

struct PlacedMap {
    PictureView picture;
    MapRole role = MapRole::Colour;
};

bool MakeMaterialInPlace(std::span<const PlacedMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                         InstructionSet set = BestInstructionSet(), const RunProgress& progress = {}, int threads = 0);

} // namespace tess
