#include "engine/normal_maps.h"

#include "engine/normal_pixels.h"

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
    CheckBlendArguments(strengthV, strengthH, InstructionSet::Portable);
    if (!picture.hasPixels())
        return;
    CheckNormalLayout(picture.layout);
    WithLayout(picture.layout, [&](auto samples) {
        using S = decltype(samples);
        const std::ptrdiff_t bytes = S::kPixelBytes;
        const int maxX = picture.width - 1, maxY = picture.height - 1;
        const auto weigh = [](int d, int band, auto mix) {
            mix(double(d) / double(band), double(band - d) / double(band));
        };
        // The pixel at distance d from the edge and its partner at d from the opposite
        // one; partners lie outside the band or are the pixel itself, so each is read
        // before the pass writes it.
        const int columns = BandWidth(strengthH, picture.width);
        for (int y = 0; y < picture.height; ++y)
            for (int d = 0; d < columns; ++d) {
                const int x = horizontalEdge == HorizontalEdge::Right ? maxX - d : d;
                std::uint8_t* row = picture.row(y);
                weigh(d, columns, [&](double own, double partner) {
                    MixMirroredNormal<S>(row + x * bytes, row + (maxX - x) * bytes, MirrorAxis::X, own, partner);
                });
            }
        const int rows = BandWidth(strengthV, picture.height);
        for (int d = 0; d < rows; ++d) {
            const int y = verticalEdge == VerticalEdge::Bottom ? maxY - d : d;
            for (int x = 0; x < picture.width; ++x)
                weigh(d, rows, [&](double own, double partner) {
                    MixMirroredNormal<S>(picture.row(y) + x * bytes, picture.row(maxY - y) + x * bytes, MirrorAxis::Y,
                                         own, partner);
                });
        }
    });
}

} // namespace tess
