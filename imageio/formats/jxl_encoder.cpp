#include "imageio/formats/jxl_encoder.h"

#include "engine/pixel_samples.h"
#include "imageio/atomic_save.h"
#include "imageio/run/picture_views.h"

#include <jxl/encode.h>
#include <jxl/encode_cxx.h>

#include <new>
#include <vector>

namespace tess {
namespace {

// The picture's samples in the order libjxl takes them: colours (or grey), then alpha,
// row after row, of the layout's sample type.
template <class Sample, PixelLayout L>
std::vector<Sample> PackedSamples(ConstPictureView view)
{
    using S = Samples<L>;
    const int lanes = S::kColours + (S::kAlpha ? 1 : 0);
    std::vector<Sample> packed(std::size_t(view.width) * std::size_t(view.height) * std::size_t(lanes));
    Sample* out = packed.data();
    for (int y = 0; y < view.height; ++y) {
        const std::uint8_t* pixel = view.row(y);
        for (int x = 0; x < view.width; ++x, pixel += S::kPixelBytes) {
            for (int i = 0; i < S::kColours; ++i)
                *out++ = Sample(S::get(pixel, S::kColourLanes[i]));
            if constexpr (S::kAlpha)
                *out++ = Sample(S::get(pixel, S::facts.alpha));
        }
    }
    return packed;
}

// libjxl's effort, 1 to 9: at 3 a lossless file is about a PNG's size and written in
// about the time of a TIFF; its default, 7, takes ten times as long for 7 % less.
constexpr int kEffort = 3;

Done Failed(const char* what) { return Failure{QStringLiteral("The JXL file cannot be encoded: %1.").arg(QLatin1String(what))}; }

} // namespace

Done WriteJxl(const QImage& picture, QIODevice& device)
{
    const ConstPictureView view = viewOf(picture);
    const LayoutFacts facts = FactsOf(view.layout);
    if (facts.real())
        return Failed("its samples are floating point, which this writer does not take");
    const bool wide = facts.type == SampleType::Unsigned16;
    const int lanes = facts.colours() + (facts.hasAlpha() ? 1 : 0);
    try {
        // Packed first, so that a picture the memory cannot hold fails before libjxl starts.
        const std::vector<std::uint8_t> narrow = wide ? std::vector<std::uint8_t>()
                                                      : WithLayout(view.layout, [&](auto samples) {
                                                            return PackedSamples<std::uint8_t, decltype(samples)::kLayout>(view);
                                                        });
        const std::vector<std::uint16_t> deep = wide ? WithLayout(view.layout, [&](auto samples) {
            return PackedSamples<std::uint16_t, decltype(samples)::kLayout>(view);
        })
                                                     : std::vector<std::uint16_t>();

        const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
        if (!encoder)
            return Failed("there is not enough memory");
        JxlBasicInfo info;
        JxlEncoderInitBasicInfo(&info);
        info.xsize = std::uint32_t(picture.width());
        info.ysize = std::uint32_t(picture.height());
        info.bits_per_sample = wide ? 16 : 8;
        info.num_color_channels = std::uint32_t(facts.colours());
        info.num_extra_channels = facts.hasAlpha() ? 1 : 0;
        info.alpha_bits = facts.hasAlpha() ? info.bits_per_sample : 0;
        info.uses_original_profile = JXL_TRUE; // lossless keeps the samples in their own colour space
        if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS)
            return Failed("libjxl refuses the picture's size or depth");
        JxlColorEncoding colour;
        JxlColorEncodingSetToSRGB(&colour, facts.colours() == 1 ? JXL_TRUE : JXL_FALSE);
        if (JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS)
            return Failed("libjxl refuses the sRGB colour encoding");
        JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
        if (!frame || JxlEncoderSetFrameLossless(frame, JXL_TRUE) != JXL_ENC_SUCCESS ||
            JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, kEffort) != JXL_ENC_SUCCESS)
            return Failed("libjxl cannot encode losslessly");
        const JxlPixelFormat format{std::uint32_t(lanes), wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        const void* samples = wide ? static_cast<const void*>(deep.data()) : static_cast<const void*>(narrow.data());
        const std::size_t size = wide ? deep.size() * 2 : narrow.size();
        if (JxlEncoderAddImageFrame(frame, &format, samples, size) != JXL_ENC_SUCCESS)
            return Failed("libjxl refuses the picture's samples");
        JxlEncoderCloseInput(encoder.get());

        QByteArray file(qsizetype(1) << 16, Qt::Uninitialized);
        std::size_t written = 0;
        for (;;) {
            auto* next = reinterpret_cast<std::uint8_t*>(file.data()) + written;
            std::size_t room = std::size_t(file.size()) - written;
            const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &room);
            written = std::size_t(next - reinterpret_cast<std::uint8_t*>(file.data()));
            if (status == JXL_ENC_SUCCESS)
                break;
            if (status != JXL_ENC_NEED_MORE_OUTPUT)
                return Failed("libjxl failed while encoding");
            file.resize(file.size() * 2);
        }
        file.truncate(qsizetype(written));
        return WriteBytes(device, file);
    } catch (const std::bad_alloc&) {
        return Failure{QStringLiteral("There is not enough memory to encode the JXL file.")};
    }
}

} // namespace tess
