/*
 * Works on a normal map in place and on the calling thread, reading samples as vectors and writing
 * them back at unit length through normal_pixels.h. WithLayout supplies the sample type S that the
 * loops inside are written for. One function treats each pixel alone; the other mixes bands with
 * their mirror images, columns first, then rows.
 */
#include "engine/normal_maps.h"

#include "engine/normal_pixels.h"

#include <array>
#include <vector>

namespace tess {

void RenormaliseNormals(PictureView picture)
{
    if (!picture.hasPixels())
        return;
    CheckNormalLayout(picture.layout);
    WithLayout(picture.layout, [&](auto samples) {
        using S = decltype(samples);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                std::uint8_t* pixel = picture.row(y) + std::ptrdiff_t(x) * S::kPixelBytes;
                WriteNormal<S>(pixel, ReadNormal<S>(pixel));
            }
    });
}

void BlendNormalEdges(PictureView picture, std::int32_t strengthV, std::int32_t strengthH, VerticalEdge verticalEdge,
                      HorizontalEdge horizontalEdge)
{
    // Checked before the empty-picture return, so bad strengths are refused even for a view
    // without pixels.
    CheckBlendArguments(strengthV, strengthH, InstructionSet::Portable);
    if (!picture.hasPixels())
        return;
    CheckNormalLayout(picture.layout);
    OutOfMemoryAsError([&] { WithLayout(picture.layout, [&](auto samples) {
        using S = decltype(samples);
        const std::ptrdiff_t bytes = S::kPixelBytes;
        const int maxX = picture.width - 1, maxY = picture.height - 1;
        // The pixel at distance d from the edge and its partner at d from the opposite
        // one; partners lie outside the band or are the pixel itself, so each is read
        // before the pass writes it.
        const int columns = BandWidth(strengthH, picture.width);
        // Allocated before any pixel is written, so running out of memory here leaves the picture
        // as it came.
        std::vector<std::array<double, 2>> weights(std::size_t(std::max(columns, 0)));
        // With a band of 4, d = 0 gives {0, 1}, so the edge pixel becomes its mirrored partner
        // outright, and d = 3 gives {0.75, 0.25}.
        for (int d = 0; d < columns; ++d)
            weights[std::size_t(d)] = {double(d) / double(columns), double(columns - d) / double(columns)};
        for (int y = 0; y < picture.height && columns > 0; ++y) {
            std::uint8_t* row = picture.row(y);
            for (int d = 0; d < columns; ++d) {
                // At width 10 with the Right edge, d = 2 gives x = 7 and partner column 2.
                const int x = horizontalEdge == HorizontalEdge::Right ? maxX - d : d;
                MixMirroredNormal<S>(row + x * bytes, row + (maxX - x) * bytes, MirrorAxis::X, weights[std::size_t(d)][0],
                                     weights[std::size_t(d)][1]);
            }
        }
        // This pass reads what the column pass wrote, so pixels where the bands cross are mixed
        // and rounded twice; swapping the passes could change them.
        const int rows = BandWidth(strengthV, picture.height);
        for (int d = 0; d < rows; ++d) {
            const double own = double(d) / double(rows), partner = double(rows - d) / double(rows);
            const int y = verticalEdge == VerticalEdge::Bottom ? maxY - d : d;
            std::uint8_t* ownRow = picture.row(y);
            const std::uint8_t* partnerRow = picture.row(maxY - y);
            for (int x = 0; x < picture.width; ++x)
                MixMirroredNormal<S>(ownRow + x * bytes, partnerRow + x * bytes, MirrorAxis::Y, own, partner);
        }
    }); });
}

} // namespace tess
