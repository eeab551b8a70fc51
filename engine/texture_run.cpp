#include "engine/texture_run.h"

#include "common/usable_cores.h"
#include "engine/engine_error.h"
#include "engine/even_light.h"
#include "engine/loop_pool.h"
#include "engine/normal_maps.h"
#include "engine/normal_pixels.h"
#include "engine/pixel_samples.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <cstring>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace tess {
namespace {

// Half-open: `end` is one past the last byte, so blocks that merely touch do not count as shared.
struct ByteSpan {
    const std::uint8_t* first;
    const std::uint8_t* end;
};

// From the lowest to the highest byte a well-formed view reaches, whichever way its
// rows run (padding between rows included, so this errs on the side of "shared").
ByteSpan spanOf(ConstPictureView view)
{
    const std::uint8_t* top = view.row(0);
    const std::uint8_t* bottom = view.row(view.height - 1);
    // std::less orders pointers into unrelated blocks, which the plain < operator does not
    // promise.
    return {std::min(top, bottom, std::less<>()),
            std::max(top, bottom, std::less<>()) + std::ptrdiff_t(view.width) * view.pixelBytes()};
}

bool shareMemory(ConstPictureView a, ConstPictureView b)
{
    const ByteSpan sa = spanOf(a), sb = spanOf(b);
    return std::less<>()(sa.first, sb.end) && std::less<>()(sb.first, sa.end);
}

// The stop check of a method's loops: on the run's own thread it reports the stage's
// share through `progress`, which may stop the run; the helpers of the method's loops
// learn only that it stopped. A progress that finds no memory stops the run, which then
// fails as out of memory: no exception crosses a loop's threads.
class RunCheck final : public StopCheck {
public:
    RunCheck(const RunProgress& progress, int percent) : progress_(progress), percent_(percent) {}

    bool goOn() override
    {
        if (stopped_.load(std::memory_order_relaxed))
            return false;
        if (std::this_thread::get_id() != owner_)
            return true;
        bool on = false;
        try {
            on = progress_(percent_);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
        }
        if (!on)
            stopped_.store(true, std::memory_order_relaxed);
        return on;
    }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    bool outOfMemory() const { return outOfMemory_; }

private:
    const RunProgress& progress_;
    const int percent_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::atomic<bool> stopped_{false};
    bool outOfMemory_ = false; // the run's own thread alone writes and reads it
};

// Rows copied between two reports: a few megabytes, so a stop is quick and the reports
// cost nothing against the copying.
constexpr int kSliceBytes = 8 << 20;
// The capture's jobs: blocks of about a quarter of a megabyte of rows, so that every map's capture is
// shared out evenly among the threads and a block's rows are still in the cache when
// they are copied into the texture; a few rows at least, which a resampled block reads
// beyond its own.
constexpr int kBlockBytes = 256 << 10;
constexpr int kLeastBlockRows = 16;
// A thread of the capture for every so many bytes of work pictures: a thread's start
// costs about what copying half a megabyte does, and the copying is bound by memory long
// before every core is at work; so one 8-bit picture of a megapixel is still captured on
// the calling thread alone, and five such maps on four threads.
constexpr std::int64_t kBytesPerCaptureThread = 4 << 20;

void checkMap(const MaterialMap& map, const MaterialMap& first, const CapturePlan& plan)
{
    if (!map.work.holds(plan.workWidth, plan.workHeight) || !map.texture.holds(plan.workWidth, plan.workHeight))
        throw EngineError::invalidArgument("The pictures do not match the texture plan");
    if (map.work.layout != map.input.layout || map.texture.layout != map.input.layout)
        throw EngineError::invalidArgument("The input, work and texture pictures must have the same pixel layout");
    if (!map.input.wellFormed() || map.input.width != first.input.width || map.input.height != first.input.height)
        throw EngineError::invalidArgument("The maps of a material must be pictures of one size");
    if (FactsOf(map.role).normal)
        CheckNormalLayout(map.input.layout);
}

// Every view of every map apart from every other (inputs may share: they are only read).
bool mapsApart(std::span<const MaterialMap> maps)
{
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const MaterialMap& a = maps[i];
        if (shareMemory(a.input, a.work) || shareMemory(a.input, a.texture) || shareMemory(a.work, a.texture))
            return false;
        for (std::size_t j = 0; j < maps.size(); ++j) {
            const MaterialMap& b = maps[j];
            if (j != i && (shareMemory(a.work, b.input) || shareMemory(a.texture, b.input) ||
                           (j > i && (shareMemory(a.work, b.work) || shareMemory(a.work, b.texture) ||
                                      shareMemory(a.texture, b.work) || shareMemory(a.texture, b.texture)))))
                return false;
        }
    }
    return true;
}

const PlacedMap* firstOf(std::span<const PlacedMap> maps, MapRole role)
{
    for (const PlacedMap& map : maps)
        if (map.role == role)
            return &map;
    return nullptr;
}

// The colour with the height weighted in (texture_run.h), into `guide`, of the colour's
// layout, in blocks of rows on the pool: the height brought to the colour's scale once
// a pixel, then its mean with each colour lane, in whole numbers where the colour's
// samples are (a float height clamped to the colour's range first, as it may lie anywhere).
void weighHeightIn(ConstPictureView colour, ConstPictureView height, PictureView guide, LoopPool& pool)
{
    constexpr int kBlockRows = 64;
    WithLayout(colour.layout, [&](auto c) {
        using C = decltype(c);
        WithLayout(height.layout, [&](auto h) {
            using H = decltype(h);
            const int width = guide.width;
            pool.run((guide.height + kBlockRows - 1) / kBlockRows, [&](int block) {
                for (int y = block * kBlockRows; y < std::min(guide.height, (block + 1) * kBlockRows); ++y) {
                    const std::uint8_t* const from = colour.row(y);
                    const std::uint8_t* const level = height.row(y);
                    std::uint8_t* const g = guide.row(y);
                    for (int x = 0; x < width; ++x) {
                        const std::uint8_t* const own = from + std::ptrdiff_t(x) * C::kPixelBytes;
                        std::uint8_t* const pixel = g + std::ptrdiff_t(x) * C::kPixelBytes;
                        std::memcpy(pixel, own, C::kPixelBytes); // alpha (and an X sample) as the colour's
                        const double scaled = double(H::get(level + std::ptrdiff_t(x) * H::kPixelBytes, H::facts.red)) *
                                              (double(C::kMax) / H::kMax);
                        if constexpr (C::kReal) {
                            for (int i = 0; i < C::kColours; ++i)
                                C::put(pixel, C::kColourLanes[i], (C::get(own, C::kColourLanes[i]) + scaled) * 0.5);
                        } else {
                            long on = 0;
                            if constexpr (H::kReal)
                                on = scaled > 0 ? std::lrint(std::min(scaled, double(C::kMax))) : 0L;
                            else
                                on = std::lrint(scaled); // no halves: the scales' ratio is odd or whole
                            for (int i = 0; i < C::kColours; ++i) {
                                // The mean of two whole numbers, rounded half to even.
                                const long sum = C::get(own, C::kColourLanes[i]) + on, half = sum >> 1;
                                C::put(pixel, C::kColourLanes[i], half + (sum & half & 1));
                            }
                        }
                    }
                }
            });
        });
    });
}

// The checks of the settings and the plan every run makes before its first byte.
void checkRun(const CapturePlan& plan, const TextureSettings& settings, InstructionSet set, std::size_t maps)
{
    if (std::int64_t(plan.workWidth) * plan.workHeight > kMaxTransferPixels)
        throw EngineError::overflow();
    if (std::size_t(settings.method) >= TextureMethods().size())
        throw EngineError::invalidArgument("The texture method is not one the run knows");
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, set);
    if (settings.seed < kSeedRule.smallest)
        throw EngineError::invalidArgument("The seed must not be negative");
    if (settings.evenLight &&
        (settings.lightRadius < kLightRadiusRule.smallest || settings.lightRadius > kLightRadiusRule.largest))
        throw EngineError::invalidArgument("The radius of even light is out of its range");
    if (maps == 0)
        throw EngineError::invalidArgument("A material has at least one map");
}

// Jobs on a pool; a failure in any of them is passed on once they are all done. The
// progress is told on the calling thread, between loops.
template <class Work>
void runJobs(LoopPool& pool, int jobs, const Work& work)
{
    std::vector<std::exception_ptr> failed(static_cast<std::size_t>(jobs));
    pool.run(jobs, [&](int job) {
        try {
            work(job);
        } catch (...) {
            failed[std::size_t(job)] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
}

// The maps side by side, each with its share of the threads.
class MapPool {
public:
    MapPool(std::size_t maps, int threads)
        : maps_(int(maps)), usable_(ThreadsFor(threads)), together_(std::min(maps_, usable_)), pool_(together_)
    {
    }

    template <class Work>
    void each(const Work& work)
    {
        runJobs(pool_, maps_, [&](int m) { work(std::size_t(m)); });
    }

    int usable() const { return usable_; }
    int share() const { return std::max(1, usable_ / together_); }
    LoopPool& pool() { return pool_; }

private:
    const int maps_;
    const int usable_;
    const int together_;
    LoopPool pool_;
};

bool goOn(const RunProgress& progress, std::int64_t done, std::int64_t of, int from, int to)
{
    return !progress || progress(from + int((to - from) * done / std::max<std::int64_t>(of, 1)));
}

// Even light, the plan and the method on the textures, which hold their work pictures
// as they are: the run's last stage, from 90 % of its progress.
bool finishMaterial(std::span<const PlacedMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                    InstructionSet set, const RunProgress& progress, MapPool& pool)
{
    if (!goOn(progress, 0, 1, 90, 90))
        return false;
    // Even light, the plan and the method ask between rows whether the run goes on.
    RunCheck check(progress, 90);
    {
        const ScopedStopCheck scope(progress ? &check : nullptr);
        if (settings.evenLight) {
            // Light is a matter of colour, height and masks; a normal map's lanes are vectors.
            pool.each([&](std::size_t m) {
                if (!FactsOf(maps[m].role).normal)
                    EvenLight(maps[m].picture, settings.lightRadius, pool.share());
            });
            if (!goOn(progress, 0, 1, 93, 93))
                return false;
        }

        const MethodRow& method = MethodOf(settings.method);
        std::vector<MapRole> roles;
        for (const PlacedMap& map : maps)
            roles.push_back(map.role);
        const PlacedMap* colour = firstOf(maps, MapRole::Colour);
        const PlacedMap* height = firstOf(maps, MapRole::Height);
        std::unique_ptr<std::uint8_t[]> made;
        // The textures are the work pictures as they are (their light evened out, where asked)
        // until the method is applied, after the plan.
        ConstPictureView guide = colour ? colour->picture : height ? height->picture : maps.front().picture;
        if (GuideIsMade(settings.method, roles)) {
            const std::ptrdiff_t line = std::ptrdiff_t(plan.workWidth) * colour->picture.pixelBytes();
            made = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(line) * std::size_t(plan.workHeight));
            const PictureView view{made.get(), plan.workWidth, plan.workHeight, line, colour->picture.layout};
            weighHeightIn(colour->picture, height->picture, view, pool.pool());
            guide = view;
        }
        const MethodPlan decided = method.plan(guide, settings, pool.usable());
        made.reset();
        pool.each([&](std::size_t m) {
            method.apply(maps[m].picture, maps[m].role, decided, settings, set, pool.share());
        });
    }
    if (check.outOfMemory())
        throw std::bad_alloc();
    if (check.stopped())
        return false;
    if (progress)
        progress(100);
    return true;
}

bool makeMaterial(std::span<const MaterialMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                  InstructionSet set, const RunProgress& progress, int threads)
{
    checkRun(plan, settings, set, maps.size());
    for (const MaterialMap& map : maps)
        checkMap(map, maps.front(), plan);
    if (!mapsApart(maps))
        throw EngineError::invalidArgument("The input, work and texture pictures must be apart");
    for (const MaterialMap& map : maps)
        CheckCaptureArguments(map.input, plan, map.work);

    const int count = int(maps.size());
    std::size_t rowBytes = 1;
    std::int64_t workBytes = 0;
    for (const MaterialMap& map : maps) {
        rowBytes = std::max(rowBytes, std::size_t(plan.workWidth) * std::size_t(map.work.pixelBytes()));
        workBytes += std::int64_t(plan.workWidth) * plan.workHeight * map.work.pixelBytes();
    }
    const int slice = std::max(1, int(kSliceBytes / rowBytes));
    const int block = std::max(kLeastBlockRows, int(kBlockBytes / rowBytes));
    // The rows first .. first + count of a map's view.
    const auto rowsOf = [&](PictureView view, int first, int rows) {
        return PictureView{view.row(first), view.width, rows, view.bytesPerLine, view.layout};
    };

    // The capture, copied or resampled, a slice of rows at a time; in each slice every
    // map's blocks of rows on every thread, each block copied into the texture while it
    // is still in the cache. Its helpers are gone before the methods start their own.
    {
        const int helpers = int(std::clamp<std::int64_t>(workBytes / kBytesPerCaptureThread, 1, ThreadsFor(threads)));
        LoopPool pool(helpers);
        for (int y = 0; y < plan.workHeight; y += slice) {
            if (!goOn(progress, y, plan.workHeight, 0, 90))
                return false;
            const int rows = std::min(slice, plan.workHeight - y);
            // A resampled block sets its filter up again and reads input rows beyond its
            // own: there a map's slice is shared out in one block a thread.
            const int step = plan.resample() ? std::max(block, (rows + helpers - 1) / helpers) : block;
            const int blocks = (rows + step - 1) / step;
            runJobs(pool, count * blocks, [&](int job) {
                const MaterialMap& map = maps[std::size_t(job / blocks)];
                const int first = y + job % blocks * step, height = std::min(step, y + rows - first);
                CaptureRows(map.input, plan, map.work, first, height);
                const PictureView from = rowsOf(map.work, first, height), to = rowsOf(map.texture, first, height);
                if (plan.resample() && FactsOf(map.role).normal)
                    RenormaliseNormals(from);
                for (int row = 0; row < height; ++row)
                    std::memcpy(to.row(row), from.row(row), std::size_t(from.width) * std::size_t(from.pixelBytes()));
            });
        }
    }
    std::vector<PlacedMap> textures;
    for (const MaterialMap& map : maps)
        textures.push_back({map.texture, map.role});
    MapPool pool(maps.size(), threads);
    return finishMaterial(textures, plan, settings, set, progress, pool);
}

bool makeInPlace(std::span<const PlacedMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                 InstructionSet set, const RunProgress& progress, int threads)
{
    checkRun(plan, settings, set, maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const PlacedMap& map = maps[i];
        if (!map.picture.wellFormed() || !IsWholePicture(plan, map.picture.width, map.picture.height))
            throw EngineError::invalidArgument("A texture made in place is the whole picture at its own size");
        if (FactsOf(map.role).normal)
            CheckNormalLayout(map.picture.layout);
        for (std::size_t j = 0; j < i; ++j)
            if (shareMemory(map.picture, maps[j].picture))
                throw EngineError::invalidArgument("The maps' pictures must be apart");
    }
    MapPool pool(maps.size(), threads);
    return finishMaterial(maps, plan, settings, set, progress, pool);
}

} // namespace

// Strengths, edges and method play no part in the plan, so changing them alone leaves a plan
// valid.
CapturePlan PlanTexture(int inputWidth, int inputHeight, const SelectionRect& selection,
                        const TextureSettings& settings)
{
    return PlanCapture(inputWidth, inputHeight, selection, settings.resize, settings.outputWidth,
                       settings.outputHeight);
}

bool MakeTexture(ConstPictureView input, const CapturePlan& plan, const TextureSettings& settings,
                 PictureView work, PictureView texture, InstructionSet set, const RunProgress& progress,
                 int threads)
{
    const MaterialMap map{input, MapRole::Colour, work, texture};
    return MakeMaterial({&map, 1}, plan, settings, set, progress, threads);
}

bool GuideIsMade(TextureMethod method, std::span<const MapRole> roles)
{
    return MethodOf(method).guided && std::find(roles.begin(), roles.end(), MapRole::Colour) != roles.end() &&
           std::find(roles.begin(), roles.end(), MapRole::Height) != roles.end();
}

bool MakeMaterial(std::span<const MaterialMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                  InstructionSet set, const RunProgress& progress, int threads)
{
    // A failed allocation anywhere in the run, the caller's progress included, is the
    // run's out-of-memory error.
    return OutOfMemoryAsError([&] { return makeMaterial(maps, plan, settings, set, progress, threads); });
}

bool IsWholePicture(const CapturePlan& plan, int width, int height)
{
    return plan.left == 0 && plan.top == 0 && plan.width == width && plan.height == height && !plan.resample();
}

bool MakeMaterialInPlace(std::span<const PlacedMap> maps, const CapturePlan& plan, const TextureSettings& settings,
                         InstructionSet set, const RunProgress& progress, int threads)
{
    return OutOfMemoryAsError([&] { return makeInPlace(maps, plan, settings, set, progress, threads); });
}

} // namespace tess
