#include "engine/patch_texture.h"

#include "common/usable_cores.h"
#include "engine/blend_edges.h"
#include "engine/engine_error.h"
#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"
#include "engine/texture_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess {
namespace {

// Work happens in the shifted tile: u = (x + right part) mod W, v likewise, so the band
// is the columns u < bandColumns and the rows v < bandRows (an L that wraps round the
// torus: the cross of the half-shifted tile seen from its corner) and the kept pixels
// are one rectangle without a wrap, [bandColumns, W) x [bandRows, H).

constexpr int kMaxRadius = 3;  // 7 x 7 patches

// Sums of samples: whole numbers for integer samples, doubles for float ones.
template <class S>
using Sum = std::conditional_t<S::kReal, double, std::int64_t>;
constexpr int kLanes = 4;      // red, green, blue, alpha: 8 bits each
constexpr int kTile = 32;      // the fixed blocks of the work, in pixels of a level
constexpr int kRimRings = 4;  // the band's outer rings, where the cut to the kept pixels runs
constexpr int kMostUses = 0xFFFF; // counted uses of one source, past which it is as overused as it gets

// The smallest coarse level still worth matching on, and the band there.
constexpr int kCoarsestSide = 16;
constexpr int kCoarsestBand = 4;
constexpr std::size_t kMostLevels = 16;

// A position in a level's shifted tile; the finest level's field becomes the plan.
using Point = PatchSource;

// A counter-based generator: the same numbers for the same keys, whichever thread asks.
std::uint64_t mix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct Draws {
    std::uint64_t key;
    Draws(std::uint64_t seed, int level, int sweep, std::int64_t pixel)
        : key(mix(mix(mix(seed) ^ std::uint64_t(level)) ^ std::uint64_t(sweep)) ^ std::uint64_t(pixel)) {}
    // A whole number in [0, n), n > 0, for draw number `draw`.
    std::int32_t below(std::int32_t n, int draw) const
    {
        return std::int32_t(((mix(key + std::uint64_t(draw)) >> 32) * std::uint64_t(n)) >> 32);
    }
};

// sum / count rounded half to even, for count > 0 and sum >= 0.
std::int64_t meanHalfEven(std::int64_t sum, std::int64_t count)
{
    const std::int64_t q = sum / count, rest = sum % count;
    return q + ((2 * rest > count || (2 * rest == count && (q & 1))) ? 1 : 0);
}

// i on the torus of n, for i in [-n, 2n).
int wrapOnce(int i, int n) { return i < 0 ? i + n : (i >= n ? i - n : i); }

// Where the band lies in the shifted tile of a width x height picture: the columns
// u < columns and the rows v < rows; band pixels are counted row by row of the shifted
// tile. right and bottom are the parts of the band at the picture's right and bottom
// edges, so that u = (x + right) mod width and v = (y + bottom) mod height.
struct BandShape {
    int width = 0, height = 0, columns = 0, rows = 0;

    int right() const { return columns - columns / 2; }
    int bottom() const { return rows - rows / 2; }
    bool holds(int u, int v) const { return u < columns || v < rows; }
    int rowEnd(int v) const { return v < rows ? width : columns; }
    std::int64_t index(int u, int v) const
    {
        return v < rows ? std::int64_t(v) * width + u : std::int64_t(rows) * width + std::int64_t(v - rows) * columns + u;
    }
    std::int64_t pixels() const { return index(0, height); }
    // How far in from the kept pixels: 0 next to them (across a wrap too).
    int ring(int u, int v) const
    {
        const auto across = [](int i, int band) { return i < band ? std::min(i + 1, band - i) : 0; };
        return std::max(across(u, columns), across(v, rows)) - 1;
    }
    // The rim's sides: 0 the band rows next to the kept rows' first (v = rows - 1), 1 those
    // next to their last across the wrap (v = 0), 2 the band columns next to the kept
    // columns' first (u = columns - 1), 3 those across the wrap (u = 0). A band pixel of
    // one band belongs to the side it is nearer (at the middle, to 1 or 3), which is the
    // side of the picture's own seam its pixel lay on. A side's lines run along it: t
    // from the kept rectangle's first column (row).
    int sideLength(int side) const { return side < 2 ? width - columns : height - rows; }
    int rowSide(int v) const { return v <= rows - 1 - v ? 1 : 0; }
    int columnSide(int u) const { return u <= columns - 1 - u ? 3 : 2; }
    // How many rings a side's line may keep: never its whole line, which would reach the
    // seam.
    int deepest(int side) const
    {
        const int band = side < 2 ? rows : columns, near = (band + 1) / 2;
        return std::clamp((side == 0 || side == 2 ? band - near : near) - 1, 0, kRimRings);
    }
    std::int64_t cutIndex(int side, int t) const
    {
        const std::int64_t along = width - columns, across = height - rows;
        return (side < 2 ? std::int64_t(side) * along : 2 * along + std::int64_t(side - 2) * across) + t;
    }
    // The band pixel at ring `ring` of side `side`'s line t.
    Point onSide(int side, int t, int ring) const
    {
        switch (side) {
        case 0: return {columns + t, rows - 1 - ring};
        case 1: return {columns + t, ring};
        case 2: return {columns - 1 - ring, rows + t};
        default: return {ring, rows + t};
        }
    }
    // The rings of band pixel (u, v)'s line that keep their own pixels; where both bands
    // cross, the fewer of the two lines that end beside it.
    template <class Cuts>
    int keptRings(const Cuts& cuts, int u, int v) const
    {
        if (v >= rows)
            return cuts[std::size_t(cutIndex(columnSide(u), v - rows))];
        if (u >= columns)
            return cuts[std::size_t(cutIndex(rowSide(v), u - columns))];
        const int rs = rowSide(v), cs = columnSide(u);
        return std::min(cuts[std::size_t(cutIndex(rs, cs == 3 ? width - columns - 1 : 0))],
                        cuts[std::size_t(cutIndex(cs, rs == 1 ? height - rows - 1 : 0))]);
    }

    // visit(source + (p - q)) for every band pixel q within `radius` of band pixel p =
    // (u, v) on the torus, source = sourceOf(index of q): what the patches over p say.
    template <class SourceOf, class Visit>
    void forEachVote(int u, int v, int radius, const SourceOf& sourceOf, const Visit& visit) const
    {
        for (int dy = -radius; dy <= radius; ++dy) {
            const int qv = wrapOnce(v - dy, height);
            for (int dx = -radius; dx <= radius; ++dx) {
                const int qu = wrapOnce(u - dx, width);
                if (holds(qu, qv)) {
                    const PatchSource s = sourceOf(index(qu, qv));
                    visit(s.x + dx, s.y + dy);
                }
            }
        }
    }
    // The most coherent source of band pixel p = (u, v): of what the patches over it say,
    // the pixel named most often; p's own source where it is among those, else the first
    // of them in the order of forEachVote.
    template <class SourceOf>
    PatchSource coherentSource(int u, int v, int radius, const SourceOf& sourceOf) const
    {
        struct Named {
            PatchSource at;
            int times;
        };
        Named named[(2 * kMaxRadius + 1) * (2 * kMaxRadius + 1)];
        int kinds = 0;
        forEachVote(u, v, radius, sourceOf, [&](int x, int y) {
            for (int i = 0; i < kinds; ++i)
                if (named[i].at.x == x && named[i].at.y == y) {
                    ++named[i].times;
                    return;
                }
            named[kinds++] = {{x, y}, 1};
        });
        const PatchSource own = sourceOf(index(u, v));
        const Named* best = nullptr;
        for (int i = 0; i < kinds; ++i)
            if (named[i].at == own)
                best = &named[i];
        for (int i = 0; i < kinds; ++i)
            if (named[i].times > best->times)
                best = &named[i];
        return best->at;
    }
};

BandShape shapeOf(int width, int height, const TextureSettings& settings)
{
    return {width, height, BandWidth(settings.horizontalStrength, width), BandWidth(settings.verticalStrength, height)};
}

// One level of the pyramid: the shifted tile at 8 bits a lane, kMaxRadius pixels of the
// torus around it (plus one pixel on the right, so a patch row loads as 32 bytes), and
// the band's nearest-neighbour field.
struct Level : BandShape {
    int radius = 0;
    std::ptrdiff_t stride = 0; // bytes a padded row
    std::vector<std::uint8_t> data;
    std::vector<Point> field; // one a band pixel, in band order

    void make(const BandShape& shape)
    {
        static_cast<BandShape&>(*this) = shape;
        // The kept rectangle holds every source patch whole.
        radius = std::max(0, std::min({kMaxRadius, (width - columns - 1) / 2, (height - rows - 1) / 2}));
        stride = std::ptrdiff_t(width + 2 * kMaxRadius + 1) * kLanes;
        data.assign(std::size_t(stride) * std::size_t(height + 2 * kMaxRadius), 0);
        field.assign(std::size_t(pixels()), Point{});
    }
    std::uint8_t* at(int u, int v) { return data.data() + (v + kMaxRadius) * stride + (u + kMaxRadius) * kLanes; }
    const std::uint8_t* at(int u, int v) const
    {
        return data.data() + (v + kMaxRadius) * stride + (u + kMaxRadius) * kLanes;
    }
    // The centres a source patch may have.
    int firstU() const { return columns + radius; }
    int firstV() const { return rows + radius; }
    int sourceColumns() const { return width - radius - firstU(); }
    int sourceRows() const { return height - radius - firstV(); }
    Point clamped(Point p) const
    {
        return {std::clamp(p.x, firstU(), width - radius - 1), std::clamp(p.y, firstV(), height - radius - 1)};
    }
    bool isSource(Point p) const
    {
        return p.x >= firstU() && p.x < width - radius && p.y >= firstV() && p.y < height - radius;
    }

    // The margin copied from the other side of the torus, after the tile changed.
    void wrapMargin()
    {
        // A coarse level may be narrower than the margin, so wrap as often as it takes.
        const auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
        for (int v = 0; v < height; ++v) {
            for (int u = -kMaxRadius; u < 0; ++u)
                std::memcpy(at(u, v), at(wrap(u, width), v), kLanes);
            for (int u = width; u < width + kMaxRadius + 1; ++u)
                std::memcpy(at(u, v), at(wrap(u, width), v), kLanes);
        }
        const std::size_t rowBytes = std::size_t(stride);
        for (int v = -kMaxRadius; v < 0; ++v)
            std::memcpy(at(-kMaxRadius, v), at(-kMaxRadius, wrap(v, height)), rowBytes);
        for (int v = height; v < height + kMaxRadius; ++v)
            std::memcpy(at(-kMaxRadius, v), at(-kMaxRadius, wrap(v, height)), rowBytes);
    }
};

// The sum of absolute differences of two patches of radius r whose centres are a and b,
// given up (any value above `limit`) once it passes `limit`.
int patchDistance(const std::uint8_t* a, const std::uint8_t* b, std::ptrdiff_t stride, int r, int limit)
{
    a -= r * stride + r * kLanes;
    b -= r * stride + r * kLanes;
#if defined(__SSE2__)
    if (r == kMaxRadius) {
        // A row of 7 pixels is 28 bytes: 16, then 12 of the next 16.
        const __m128i keep = _mm_setr_epi32(-1, -1, -1, 0);
        __m128i sum = _mm_setzero_si128();
        for (int y = 0; y < 2 * kMaxRadius + 1; ++y, a += stride, b += stride) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i a1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)), keep);
            const __m128i b1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)), keep);
            sum = _mm_add_epi64(sum, _mm_add_epi64(_mm_sad_epu8(a0, b0), _mm_sad_epu8(a1, b1)));
            if (y == 3) {
                const int sofar = _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
                if (sofar > limit)
                    return sofar;
            }
        }
        return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
    }
#endif
    int sum = 0;
    const int rowBytes = (2 * r + 1) * kLanes;
    for (int y = 0; y < 2 * r + 1; ++y, a += stride, b += stride) {
        for (int i = 0; i < rowBytes; ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        if (sum > limit)
            return sum;
    }
    return sum;
}

// How each level searches: the sweeps, and the widest random step after the first.
struct Schedule {
    int sweeps;
    int searchRadius; // 0: the whole kept rectangle
    bool anywhere;    // one more candidate drawn from the whole kept rectangle
};

Schedule scheduleFor(int level, int coarsest)
{
    if (level == coarsest)
        return {8, 0, true};
    if (level == 0)
        return {2, 4, false};
    return {3, 8, true};
}

// The fixed blocks of a level's band: tile (tx, ty) holds the band pixels of
// [tx kTile, (tx + 1) kTile) x [ty kTile, ...). Tiles of one colour of the checkerboard
// only read the field of their own pixels and of the other colour's tiles.
struct Tile {
    int u0, v0, u1, v1;
};

std::vector<Tile> tilesOf(const Level& level, int colour)
{
    std::vector<Tile> tiles;
    for (int ty = 0; ty * kTile < level.height; ++ty)
        for (int tx = 0; tx * kTile < level.width; ++tx) {
            const Tile t{tx * kTile, ty * kTile, std::min(level.width, (tx + 1) * kTile), std::min(level.height, (ty + 1) * kTile)};
            if (((tx + ty) & 1) == colour && level.holds(t.u0, t.v0))
                tiles.push_back(t);
        }
    return tiles;
}

class PatchSearch {
public:
    PatchSearch(Level& level, std::uint64_t seed, int levelNumber, LoopPool& pool)
        : l_(level), seed_(seed), number_(levelNumber), pool_(pool), tiles_{tilesOf(level, 0), tilesOf(level, 1)}
    {
        measureCalm();
    }

    void randomField()
    {
        forEachRowBlock([&](int v) {
            for (int u = 0; u < l_.rowEnd(v); ++u) {
                const std::int64_t i = l_.index(u, v);
                const Draws draws(seed_, number_, -1, i);
                l_.field[std::size_t(i)] = {l_.firstU() + draws.below(l_.sourceColumns(), 0),
                                            l_.firstV() + draws.below(l_.sourceRows(), 1)};
            }
        });
    }

    void sweep(int number, const Schedule& schedule)
    {
        for (const std::vector<Tile>& tiles : tiles_) {
            countUses();
            pool_.run(int(tiles.size()), [&](int t) { sweepTile(tiles[std::size_t(t)], number, schedule); });
        }
    }

    // Each band pixel becomes the mean of what the patches over it say it is; at the
    // finest level, the pixel of its most coherent source, as ApplyPatch will make it, so
    // that the last sweeps match against the picture that will be made.
    void vote()
    {
        const auto sourceOf = [&](std::int64_t q) { return l_.field[std::size_t(q)]; };
        forEachRowBlock([&](int v) {
            for (int u = 0; u < l_.rowEnd(v); ++u) {
                if (number_ == 0) {
                    const Point s = l_.coherentSource(u, v, l_.radius, sourceOf);
                    std::memcpy(l_.at(u, v), l_.at(s.x, s.y), kLanes);
                    continue;
                }
                int sum[kLanes] = {}, count = 0;
                l_.forEachVote(
                    u, v, l_.radius, sourceOf,
                    [&](int x, int y) {
                        const std::uint8_t* p = l_.at(x, y);
                        for (int k = 0; k < kLanes; ++k)
                            sum[k] += p[k];
                        ++count;
                    });
                std::uint8_t* out = l_.at(u, v);
                for (int k = 0; k < kLanes; ++k)
                    out[k] = std::uint8_t(meanHalfEven(sum[k], count));
            }
        });
        l_.wrapMargin();
    }

private:
    // What a source costs besides its patch's difference to the target. Matching by the
    // least difference alone favours calm patches, which differ little from anything, and
    // takes them again and again: the band came out calmer than the photo around it. So a
    // source pays the shortfall of its patch's activity below the mean of the sources'
    // (activity: the sum of each sample's absolute difference to its right and lower
    // neighbour), and, on the levels above the finest, where the field's sources are
    // chosen (the finest only refines them within a few pixels), a level a sample of its
    // patch for every other band pixel that takes it, as counted before the pass. Both
    // are whole numbers and held for a whole pass, so the field is the same for any
    // number of threads.
    int sourceCost(Point p, Point own) const
    {
        const std::size_t at = std::size_t(p.y) * std::size_t(l_.width) + std::size_t(p.x);
        const int others = uses_.empty() ? 0 : uses_[at] - (p == own ? 1 : 0);
        return std::max(0, others) * costPerUse_ + calmCost_[at];
    }

    // How many band pixels take each pixel of the level as their source, as the field
    // stands before a pass.
    void countUses()
    {
        if (number_ == 0)
            return;
        uses_.assign(std::size_t(l_.width) * std::size_t(l_.height), 0);
        for (const Point& s : l_.field) {
            std::uint16_t& n = uses_[std::size_t(s.y) * std::size_t(l_.width) + std::size_t(s.x)];
            n = std::uint16_t(std::min<int>(n + 1, kMostUses));
        }
    }

    // calmCost_ of every source centre: the mean of the sources' patch activities less
    // its own, at least 0 and held to 16 bits (a shortfall far beyond any photo's).
    void measureCalm()
    {
        calmCost_.assign(std::size_t(l_.width) * std::size_t(l_.height), 0);
        const int r = l_.radius, columns = l_.sourceColumns(), rows = l_.sourceRows();
        if (columns <= 0 || rows <= 0)
            return;
        // The mean of the patch sums, from each pixel's activity times the number of
        // source patches that hold it: those in reach along each axis, multiplied.
        const auto reach = [r](int i, int first, int count) {
            return std::max(0, std::min(i + r, first + count - 1) - std::max(i - r, first) + 1);
        };
        const int blocks = (rows + 2 * r + kTile - 1) / kTile;
        std::vector<std::int64_t> blockSums(std::size_t(blocks), 0);
        pool_.run(blocks, [&](int block) {
            std::vector<int> line(std::size_t(columns + 2 * r));
            for (int v = l_.rows + block * kTile; v < std::min(l_.height, l_.rows + (block + 1) * kTile); ++v) {
                activities(v, line);
                std::int64_t sum = 0;
                for (int c = 0; c < columns + 2 * r; ++c)
                    sum += std::int64_t(line[std::size_t(c)]) * reach(l_.firstU() - r + c, l_.firstU(), columns);
                blockSums[std::size_t(block)] += sum * reach(v, l_.firstV(), rows);
            }
        });
        std::int64_t sum = 0;
        for (const std::int64_t s : blockSums)
            sum += s;
        const std::int64_t mean = meanHalfEven(sum, std::int64_t(columns) * rows);

        // The patch sums, across then down, in blocks of rows, each block with its own
        // window of row sums so that blocks need not wait for one another.
        pool_.run((rows + kTile - 1) / kTile, [&](int block) {
            const int side = 2 * r + 1, first = l_.firstV() + block * kTile, end = std::min(first + kTile, l_.height - r);
            std::vector<int> line(std::size_t(columns + 2 * r)), across(std::size_t(side) * std::size_t(columns));
            for (int y = first - r; y < end + r; ++y) {
                activities(y, line);
                int* row = &across[std::size_t((y - first + r) % side) * std::size_t(columns)];
                int inRow = 0;
                for (int c = 0; c < 2 * r; ++c)
                    inRow += line[std::size_t(c)];
                for (int c = 0; c < columns; ++c) {
                    inRow += line[std::size_t(c + 2 * r)];
                    row[c] = inRow;
                    inRow -= line[std::size_t(c)];
                }
                if (y - r < first)
                    continue; // the window of centre row y - r is not whole yet
                std::uint16_t* out = &calmCost_[std::size_t(y - r) * std::size_t(l_.width) + std::size_t(l_.firstU())];
                for (int c = 0; c < columns; ++c) {
                    std::int64_t patch = 0;
                    for (int j = 0; j < side; ++j)
                        patch += across[std::size_t(j) * std::size_t(columns) + std::size_t(c)];
                    out[c] = std::uint16_t(std::clamp<std::int64_t>(mean - patch, 0, 0xFFFF));
                }
            }
        });
    }

    // The activity of row v's pixels that source patches hold, from the first such
    // column on: each sample's absolute difference to its right and lower neighbour (the
    // kept rectangle's last column and row take theirs across the wrap, from the band as
    // it stands when the level's search begins).
    void activities(int v, std::vector<int>& line) const
    {
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::uint8_t* p = l_.at(l_.firstU() - l_.radius + int(c), v);
            const std::uint8_t *right = p + kLanes, *below = p + l_.stride;
            int sum = 0;
            for (int k = 0; k < kLanes; ++k)
                sum += std::abs(int(right[k]) - int(p[k])) + std::abs(int(below[k]) - int(p[k]));
            line[c] = sum;
        }
    }

    template <class Row>
    void forEachRowBlock(const Row& row)
    {
        pool_.run((l_.height + kTile - 1) / kTile, [&](int block) {
            for (int v = block * kTile; v < std::min(l_.height, (block + 1) * kTile); ++v)
                row(v);
        });
    }

    void sweepTile(const Tile& t, int number, const Schedule& schedule)
    {
        const bool forward = number % 2 == 0;
        const int step = forward ? 1 : -1;
        const int r = l_.radius;
        // A stopped run leaves the field as it is: every source in it is still a kept one.
        for (int n = 0; n < t.v1 - t.v0 && RunGoesOn(); ++n) {
            const int v = forward ? t.v0 + n : t.v1 - 1 - n;
            const int end = std::min(t.u1, l_.rowEnd(v));
            for (int m = 0; m < end - t.u0; ++m) {
                const int u = forward ? t.u0 + m : end - 1 - m;
                const std::int64_t i = l_.index(u, v);
                const std::uint8_t* target = l_.at(u, v);
                const Point own = l_.field[std::size_t(i)];
                Point best = own;
                int bestDistance =
                    patchDistance(target, l_.at(best.x, best.y), l_.stride, r, std::numeric_limits<int>::max()) +
                    sourceCost(best, own);
                const auto tryPoint = [&](Point p) {
                    if (!l_.isSource(p) || (p.x == best.x && p.y == best.y))
                        return;
                    const int cost = sourceCost(p, own);
                    if (cost >= bestDistance)
                        return;
                    const int d = patchDistance(target, l_.at(p.x, p.y), l_.stride, r, bestDistance - cost) + cost;
                    if (d < bestDistance)
                        bestDistance = d, best = p;
                };
                // The neighbours before this pixel in the sweep's order, shifted by one;
                // not across the torus's own wrap, where the tiles' colours may meet.
                const int nu = u - step, nv = v - step;
                if (nu >= 0 && nu < l_.width && l_.holds(nu, v)) {
                    const Point s = l_.field[std::size_t(l_.index(nu, v))];
                    tryPoint({s.x + step, s.y});
                }
                if (nv >= 0 && nv < l_.height && l_.holds(u, nv)) {
                    const Point s = l_.field[std::size_t(l_.index(u, nv))];
                    tryPoint({s.x, s.y + step});
                }
                const Draws draws(seed_, number_, number, i);
                int draw = 0;
                if (schedule.anywhere)
                    tryPoint({l_.firstU() + draws.below(l_.sourceColumns(), draw++),
                              l_.firstV() + draws.below(l_.sourceRows(), draw++)});
                const int widest = schedule.searchRadius > 0 ? schedule.searchRadius
                                                             : std::max(l_.sourceColumns(), l_.sourceRows());
                for (int radius = widest; radius >= 1; radius /= 2) {
                    const Point around = best;
                    tryPoint(l_.clamped({around.x - radius + draws.below(2 * radius + 1, draw),
                                         around.y - radius + draws.below(2 * radius + 1, draw + 1)}));
                    draw += 2;
                }
                l_.field[std::size_t(i)] = best;
            }
        }
    }

    Level& l_;
    const std::uint64_t seed_;
    const int number_;
    LoopPool& pool_;
    const std::vector<Tile> tiles_[2];
    // A level a sample of a patch.
    const int costPerUse_ = (2 * l_.radius + 1) * (2 * l_.radius + 1) * kLanes;
    std::vector<std::uint16_t> uses_;
    std::vector<std::uint16_t> calmCost_;
};

// Level l + 1 from level l: each pixel the mean of the (up to) four it covers.
void halve(const Level& fine, Level& coarse, LoopPool& pool)
{
    coarse.make({(fine.width + 1) / 2, (fine.height + 1) / 2, (fine.columns + 1) / 2, (fine.rows + 1) / 2});
    pool.run((coarse.height + kTile - 1) / kTile, [&](int block) {
        for (int v = block * kTile; v < std::min(coarse.height, (block + 1) * kTile); ++v)
            for (int u = 0; u < coarse.width; ++u) {
                int sum[kLanes] = {}, count = 0;
                for (int y = 2 * v; y < std::min(fine.height, 2 * v + 2); ++y)
                    for (int x = 2 * u; x < std::min(fine.width, 2 * u + 2); ++x, ++count)
                        for (int k = 0; k < kLanes; ++k)
                            sum[k] += fine.at(x, y)[k];
                for (int k = 0; k < kLanes; ++k)
                    coarse.at(u, v)[k] = std::uint8_t(meanHalfEven(sum[k], count));
            }
    });
    coarse.wrapMargin();
}

// The coarse field carried to the finer level: each pixel's parent's source, doubled,
// plus where the pixel sits in its parent. A band pixel's parent is a band pixel, as the
// band's sizes are halved rounding up.
void carryField(const Level& coarse, Level& fine, LoopPool& pool)
{
    pool.run((fine.height + kTile - 1) / kTile, [&](int block) {
        for (int v = block * kTile; v < std::min(fine.height, (block + 1) * kTile); ++v)
            for (int u = 0; u < fine.rowEnd(v); ++u) {
                const Point s = coarse.field[std::size_t(coarse.index(u / 2, v / 2))];
                fine.field[std::size_t(fine.index(u, v))] = fine.clamped({2 * s.x + u % 2, 2 * s.y + v % 2});
            }
    });
}

// Level 0 from the guide: the shifted tile, 8 bits a lane, colours premultiplied.
template <class S>
void readGuide(ConstPictureView guide, Level& level, LoopPool& pool)
{
    // c a / (max max / 255) rounded to nearest: max and 255 / max are odd, so no halves.
    // Float samples (full at 1): c a 255 rounded half to even, held to 0..255, so light
    // brighter than white guides as white.
    constexpr std::int64_t kScale = S::kReal ? 1 : std::int64_t(S::kMax) * S::kMax / 255;
    const auto eight = [](auto premultiplied) {
        if constexpr (S::kReal)
            return std::uint8_t(std::clamp(std::lrint(double(premultiplied) * 255.0), 0L, 255L));
        else
            return std::uint8_t((2 * premultiplied + kScale) / (2 * kScale));
    };
    pool.run((guide.height + kTile - 1) / kTile, [&](int block) {
        for (int y = block * kTile; y < std::min(guide.height, (block + 1) * kTile); ++y) {
            const std::uint8_t* row = guide.row(y);
            const int v = (y + level.bottom()) % guide.height;
            for (int x = 0; x < guide.width; ++x) {
                const std::uint8_t* pixel = row + x * S::kPixelBytes;
                const Sum<S> alpha = S::kAlpha ? Sum<S>(S::get(pixel, S::facts.alpha)) : Sum<S>(S::kMax);
                std::uint8_t* out = level.at((x + level.right()) % guide.width, v);
                for (int k = 0; k < 3; ++k)
                    out[k] = eight(S::get(pixel, S::kColourLanes[k]) * alpha);
                out[3] = eight(alpha * S::kMax);
            }
        }
    });
    level.wrapMargin();
}

// The rim's pixels as they were, before the band is made: kLanes bytes for each ring
// 0..kRimRings of each line, line by line in the order of the cuts.
std::vector<std::uint8_t> rimOf(const Level& level)
{
    std::vector<std::uint8_t> rim(std::size_t(level.cutIndex(3, level.sideLength(3))) * (kRimRings + 1) * kLanes);
    for (int side = 0; side < 4; ++side)
        for (int t = 0; t < level.sideLength(side); ++t)
            for (int d = 0; d <= level.deepest(side); ++d) {
                const Point p = level.onSide(side, t, d);
                std::memcpy(&rim[(std::size_t(level.cutIndex(side, t)) * (kRimRings + 1) + std::size_t(d)) * kLanes],
                            level.at(p.x, p.y), kLanes);
            }
    return rim;
}

// Where each line across the rim turns from the band pixels' own values to their
// copies: the cut of least error (Efros and Freeman's image quilting), along each side.
// A line t keeping d rings pays the difference between the pixel at ring d as it was and
// its copy, which is the joint the eye would see; neighbouring lines keep within one ring
// of each other, so the cut is a connected path. Least total, ties to the fewer rings.
std::vector<std::uint8_t> findCuts(const Level& level, const std::vector<std::uint8_t>& rim, LoopPool& pool)
{
    std::vector<std::uint8_t> cuts(std::size_t(level.cutIndex(3, level.sideLength(3))), 0);
    const auto sourceOf = [&](std::int64_t q) { return level.field[std::size_t(q)]; };
    pool.run(4, [&](int side) {
        const int length = level.sideLength(side), deepest = level.deepest(side);
        if (deepest == 0)
            return;
        const int states = deepest + 1;
        std::vector<std::int64_t> total(static_cast<std::size_t>(states)), next(total);
        std::vector<std::uint8_t> from(std::size_t(length) * std::size_t(states));
        for (int t = 0; t < length; ++t) {
            for (int d = 0; d < states; ++d) {
                const Point p = level.onSide(side, t, d);
                const Point s = level.coherentSource(p.x, p.y, level.radius, sourceOf);
                const std::uint8_t* copy = level.at(s.x, s.y);
                const std::uint8_t* was =
                    &rim[(std::size_t(level.cutIndex(side, t)) * (kRimRings + 1) + std::size_t(d)) * kLanes];
                std::int64_t error = 0;
                for (int k = 0; k < kLanes; ++k)
                    error += std::abs(int(copy[k]) - int(was[k]));
                int best = d;
                if (t > 0) {
                    for (int e = std::max(0, d - 1); e <= std::min(deepest, d + 1); ++e)
                        if (total[std::size_t(e)] < total[std::size_t(best)] ||
                            (total[std::size_t(e)] == total[std::size_t(best)] && e < best))
                            best = e;
                    error += total[std::size_t(best)];
                }
                next[std::size_t(d)] = error;
                from[std::size_t(t) * std::size_t(states) + std::size_t(d)] = std::uint8_t(best);
            }
            std::swap(total, next);
        }
        int d = int(std::min_element(total.begin(), total.end()) - total.begin());
        for (int t = length - 1; t >= 0; --t) {
            cuts[std::size_t(level.cutIndex(side, t))] = std::uint8_t(d);
            d = from[std::size_t(t) * std::size_t(states) + std::size_t(d)];
        }
    });
    return cuts;
}

// What ApplyPatch does with each band pixel of the finest level, in the picture's
// coordinates: kKeepsOwn on the kept side of the rim's cut, else its most coherent source.
std::vector<PatchSource> copiesOf(const Level& level, const std::vector<std::uint8_t>& cuts, LoopPool& pool)
{
    std::vector<PatchSource> copies(level.field.size());
    const auto sourceOf = [&](std::int64_t q) { return level.field[std::size_t(q)]; };
    pool.run((level.height + kTile - 1) / kTile, [&](int block) {
        for (int v = block * kTile; v < std::min(level.height, (block + 1) * kTile); ++v)
            for (int u = 0; u < level.rowEnd(v); ++u) {
                PatchSource& copy = copies[std::size_t(level.index(u, v))];
                const int ring = level.ring(u, v);
                if (ring < kRimRings && ring < level.keptRings(cuts, u, v)) {
                    copy = kKeepsOwn;
                } else {
                    const Point s = level.coherentSource(u, v, level.radius, sourceOf);
                    copy = {s.x - level.right(), s.y - level.bottom()};
                }
            }
    });
    return copies;
}

void checkSettings(const TextureSettings& settings)
{
    // The strengths as the blend takes them; no instruction set is asked for.
    CheckBlendArguments(settings.verticalStrength, settings.horizontalStrength, InstructionSet::Portable);
    if (settings.seed < kSeedRule.smallest)
        throw EngineError::invalidArgument("The seed must not be negative");
}

PatchPlan planPatch(ConstPictureView guide, const TextureSettings& settings, int threads)
{
    checkSettings(settings);
    if (!guide.hasPixels())
        return {};
    const BandShape shape = shapeOf(guide.width, guide.height, settings);
    PatchPlan plan{guide.width, guide.height, shape.columns, shape.rows, 0, {}, {}, {}};
    plan.cuts.assign(std::size_t(shape.cutIndex(3, shape.sideLength(3))), 0);
    if (shape.pixels() == 0)
        return plan;
    LoopPool pool(ThreadsFor(threads));

    std::vector<Level> levels(1);
    levels.reserve(kMostLevels);
    levels[0].make(shape);
    WithLayout(guide.layout, [&](auto samples) { readGuide<decltype(samples)>(guide, levels[0], pool); });
    const std::vector<std::uint8_t> rim = rimOf(levels[0]); // for the cut, before the band changes
    while (levels.size() < kMostLevels) {
        const Level& last = levels.back();
        const BandShape next{(last.width + 1) / 2, (last.height + 1) / 2, (last.columns + 1) / 2, (last.rows + 1) / 2};
        if (std::min(next.width, next.height) < kCoarsestSide || std::max(next.columns, next.rows) < kCoarsestBand ||
            std::min(next.width - next.columns, next.height - next.rows) < 2 * kMaxRadius + 1)
            break;
        levels.emplace_back();
        halve(levels[levels.size() - 2], levels.back(), pool);
    }

    const int coarsest = int(levels.size()) - 1;
    const auto seed = std::uint64_t(settings.seed);
    for (int l = coarsest; l >= 0; --l) {
        Level& level = levels[std::size_t(l)];
        if (l < coarsest) {
            carryField(levels[std::size_t(l + 1)], level, pool);
            levels.pop_back(); // the coarse level is done with
        }
        PatchSearch search(level, seed, l, pool);
        if (l == coarsest)
            search.randomField();
        else
            search.vote();
        const Schedule schedule = scheduleFor(l, coarsest);
        for (int s = 0; s < schedule.sweeps; ++s) {
            search.sweep(s, schedule);
            if (l > 0 || s + 1 < schedule.sweeps)
                search.vote();
        }
    }

    Level& finest = levels[0];
    plan.cuts = findCuts(finest, rim, pool);
    finest.data = {};
    plan.copies = copiesOf(finest, plan.cuts, pool);
    // The field in the picture's coordinates.
    plan.radius = finest.radius;
    for (Point& p : finest.field)
        p = {p.x - shape.right(), p.y - shape.bottom()};
    plan.sources = std::move(finest.field);
    return plan;
}

BandShape shapeOf(const PatchPlan& plan) { return {plan.width, plan.height, plan.bandColumns, plan.bandRows}; }

template <class S>
void applyPatch(const PatchPlan& plan, PictureView texture, LoopPool& pool)
{
    // Every sample but X, which is the last of four where a layout has it.
    constexpr int kCopiedBytes = S::facts.samples == 4 && !S::kAlpha ? 3 * S::facts.sampleBytes() : S::kPixelBytes;
    const BandShape band = shapeOf(plan);
    pool.run((plan.height + kTile - 1) / kTile, [&](int block) {
        for (int v = block * kTile; v < std::min(plan.height, (block + 1) * kTile) && RunGoesOn(); ++v) {
            std::uint8_t* row = texture.row((v + plan.height - band.bottom()) % plan.height);
            const PatchSource* copies = plan.copies.data() + band.index(0, v);
            for (int u = 0; u < band.rowEnd(v); ++u) {
                const PatchSource s = copies[u];
                if (s == kKeepsOwn)
                    continue;
                std::uint8_t* own = row + std::ptrdiff_t((u + plan.width - band.right()) % plan.width) * S::kPixelBytes;
                std::memcpy(own, texture.row(s.y) + std::ptrdiff_t(s.x) * S::kPixelBytes, kCopiedBytes);
            }
        }
    });
}

void checkPlan(const PatchPlan& plan, ConstPictureView texture)
{
    const auto refuse = [] { throw EngineError::invalidArgument("The patch plan does not fit the picture"); };
    if (plan.width != texture.width || plan.height != texture.height || !texture.wellFormed())
        refuse();
    if (plan.bandColumns < 0 || plan.bandRows < 0 || plan.bandColumns >= plan.width || plan.bandRows >= plan.height ||
        plan.radius < 0 || plan.radius > kMaxRadius)
        refuse();
    const BandShape band = shapeOf(plan);
    if (std::int64_t(plan.sources.size()) != band.pixels() || plan.copies.size() != plan.sources.size() ||
        std::int64_t(plan.cuts.size()) != band.cutIndex(3, band.sideLength(3)))
        refuse();
    for (int side = 0; side < 4; ++side)
        for (int t = 0; t < band.sideLength(side); ++t)
            if (plan.cuts[std::size_t(band.cutIndex(side, t))] > band.deepest(side))
                refuse();
    // Every patch wholly in the kept rectangle, so that the vote reads only kept pixels.
    const int left = plan.bandColumns / 2 + plan.radius, top = plan.bandRows / 2 + plan.radius;
    const int right = plan.width - band.right() - plan.radius, bottom = plan.height - band.bottom() - plan.radius;
    for (const PatchSource& s : plan.sources)
        if (s.x < left || s.x >= right || s.y < top || s.y >= bottom)
            refuse();
    // Every copy from the kept rectangle, so that the band is made in place.
    for (const PatchSource& c : plan.copies)
        if (c != kKeepsOwn && (c.x < left - plan.radius || c.x >= right + plan.radius || c.y < top - plan.radius ||
                               c.y >= bottom + plan.radius))
            refuse();
}

} // namespace

std::uint64_t PatchScratchBytes()
{
    // The level pictures (4 bytes a pixel, a third more for the coarser ones, and their
    // margins), the field of the finest level and of the one above it (8 bytes a band
    // pixel, at most three quarters of the pixels), and the plan, which takes the finest
    // field over. The rim as it was and the cuts add 21 bytes a line across the rim,
    // a small share beside the rest on any picture large enough to matter. What each
    // source of a level costs and how often it is taken (2 bytes each a pixel of that
    // level, the count only above the finest) are made once the level below is gone: on
    // the finest level 2 bytes a pixel where that level gave back 2.5, on the next a
    // quarter of 4, within the margins the sums above leave. The plan's copies (8 bytes a
    // band pixel, as its field) are made once the level pictures are gone.
    return 6 + 6 + 2;
}

PatchPlan PlanPatch(ConstPictureView guide, const TextureSettings& settings, int threads)
{
    return OutOfMemoryAsError([&] { return planPatch(guide, settings, threads); });
}

void ApplyPatch(const PatchPlan& plan, PictureView texture, int threads)
{
    if (!texture.hasPixels() && plan.sources.empty())
        return;
    checkPlan(plan, texture);
    if (plan.sources.empty())
        return;
    OutOfMemoryAsError([&] {
        LoopPool pool(ThreadsFor(threads));
        WithLayout(texture.layout, [&](auto samples) { applyPatch<decltype(samples)>(plan, texture, pool); });
    });
}

} // namespace tess
