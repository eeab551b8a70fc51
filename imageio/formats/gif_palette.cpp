#include "imageio/formats/gif_palette.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace tess {
namespace {

constexpr int kMaxColours = 256;
constexpr int kBins = 1 << 15;

int BinOf(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

// Sums of the pixels that fall in each 5-bit bin, for the box means.
struct Bin {
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
};

// A box of bins: the bins it holds are bins[first, last) of the sorted list.
struct Box {
    int first, last;
    std::array<int, 3> low, high; // 5-bit channel bounds, inclusive
    std::uint64_t count;
};

int Channel(int bin, int c) { return (bin >> (10 - 5 * c)) & 31; }

void Fit(Box& box, const std::vector<int>& order, const std::vector<Bin>& bins)
{
    box.low = {31, 31, 31};
    box.high = {0, 0, 0};
    box.count = 0;
    for (int i = box.first; i < box.last; ++i)
        for (int c = 0; c < 3; ++c) {
            box.low[c] = std::min(box.low[c], Channel(order[i], c));
            box.high[c] = std::max(box.high[c], Channel(order[i], c));
        }
    for (int i = box.first; i < box.last; ++i)
        box.count += bins[order[i]].count;
}

QList<QRgb> MedianCut(const std::vector<Bin>& bins)
{
    std::vector<int> order;
    for (int i = 0; i < kBins; ++i)
        if (bins[i].count)
            order.push_back(i);
    std::vector<Box> boxes{{0, int(order.size()), {}, {}, 0}};
    Fit(boxes[0], order, bins);
    while (int(boxes.size()) < kMaxColours) {
        // Split the box whose pixels spread widest, weighted by how many there are.
        const auto score = [](const Box& b) {
            const int range = std::max({b.high[0] - b.low[0], b.high[1] - b.low[1], b.high[2] - b.low[2]});
            return b.last - b.first < 2 ? 0 : b.count * std::uint64_t(range);
        };
        const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                             [&](const Box& a, const Box& b) { return score(a) < score(b); });
        if (score(*widest) == 0)
            break;
        Box& box = *widest;
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (box.high[c] - box.low[c] > box.high[axis] - box.low[axis])
                axis = c;
        std::sort(order.begin() + box.first, order.begin() + box.last,
                  [axis](int a, int b) { return Channel(a, axis) < Channel(b, axis); });
        // Cut where half the pixels lie on each side, keeping a bin in each.
        std::uint64_t seen = 0;
        int cut = box.first + 1;
        for (int i = box.first; i < box.last - 1; ++i) {
            seen += bins[order[i]].count;
            cut = i + 1;
            if (2 * seen >= box.count)
                break;
        }
        Box upper{cut, box.last, {}, {}, 0};
        box.last = cut;
        Fit(box, order, bins);
        Fit(upper, order, bins);
        boxes.push_back(upper);
    }
    QList<QRgb> palette;
    for (const Box& box : boxes) {
        Bin sum;
        for (int i = box.first; i < box.last; ++i) {
            const Bin& b = bins[order[i]];
            sum.count += b.count;
            sum.r += b.r;
            sum.g += b.g;
            sum.b += b.b;
        }
        const auto mean = [n = sum.count](std::uint64_t total) { return int(std::lrint(double(total) / double(n))); };
        palette.push_back(qRgb(mean(sum.r), mean(sum.g), mean(sum.b)));
    }
    return palette;
}

// The palette's nearest colour to each 5-bit bin's centre, found on first use.
class Nearest {
public:
    explicit Nearest(const QList<QRgb>& palette) : palette_(palette), index_(kBins, -1) {}

    int operator()(int r, int g, int b)
    {
        int& found = index_[BinOf(r, g, b)];
        if (found < 0) {
            const int cr = (r & ~7) | 4, cg = (g & ~7) | 4, cb = (b & ~7) | 4;
            int best = 0, bestDistance = INT_MAX;
            for (int i = 0; i < palette_.size(); ++i) {
                const int dr = qRed(palette_[i]) - cr, dg = qGreen(palette_[i]) - cg, db = qBlue(palette_[i]) - cb;
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            found = best;
        }
        return found;
    }

private:
    const QList<QRgb>& palette_;
    std::vector<int> index_;
};

// Floyd-Steinberg: each pixel's error goes 7/16 right, 3/16 down-left, 5/16 down,
// 1/16 down-right. Errors are kept in sixteenths.
void Diffuse(const QImage& rgb32, const QList<QRgb>& palette, std::vector<std::uint8_t>& indices)
{
    const int width = rgb32.width();
    Nearest nearest(palette);
    std::vector<std::array<int, 3>> here(std::size_t(width) + 2), below(std::size_t(width) + 2);
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        std::fill(below.begin(), below.end(), std::array<int, 3>{});
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> wanted = {
                std::clamp(qRed(row[x]) + (here[x + 1][0] + 8) / 16, 0, 255),
                std::clamp(qGreen(row[x]) + (here[x + 1][1] + 8) / 16, 0, 255),
                std::clamp(qBlue(row[x]) + (here[x + 1][2] + 8) / 16, 0, 255)};
            const int index = nearest(wanted[0], wanted[1], wanted[2]);
            indices[std::size_t(y) * width + x] = std::uint8_t(index);
            const QRgb got = palette[index];
            const std::array<int, 3> error = {wanted[0] - qRed(got), wanted[1] - qGreen(got), wanted[2] - qBlue(got)};
            for (int c = 0; c < 3; ++c) {
                here[x + 2][c] += 7 * error[c];
                below[x][c] += 3 * error[c];
                below[x + 1][c] += 5 * error[c];
                below[x + 2][c] += error[c];
            }
        }
        std::swap(here, below);
    }
}

} // namespace

IndexedPicture ReduceColours(const QImage& rgb32)
{
    IndexedPicture out;
    out.indices.resize(std::size_t(rgb32.width()) * std::size_t(rgb32.height()));
    // Few colours: each keeps its own entry.
    QHash<QRgb, int> exact;
    for (int y = 0; y < rgb32.height() && exact.size() <= kMaxColours; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < rgb32.width() && exact.size() <= kMaxColours; ++x) {
            const QRgb colour = row[x] | 0xFF000000u;
            const auto found = exact.constFind(colour);
            const int index = found != exact.cend() ? *found : int(exact.size());
            if (found == exact.cend()) {
                exact.insert(colour, index);
                out.palette.push_back(colour);
            }
            out.indices[std::size_t(y) * rgb32.width() + x] = std::uint8_t(index);
        }
    }
    if (exact.size() <= kMaxColours)
        return out;
    std::vector<Bin> bins(kBins);
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < rgb32.width(); ++x) {
            Bin& bin = bins[BinOf(qRed(row[x]), qGreen(row[x]), qBlue(row[x]))];
            ++bin.count;
            bin.r += qRed(row[x]);
            bin.g += qGreen(row[x]);
            bin.b += qBlue(row[x]);
        }
    }
    out.palette = MedianCut(bins);
    Diffuse(rgb32, out.palette, out.indices);
    return out;
}

} // namespace tess
