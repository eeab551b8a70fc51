#include "imageio/formats/exr_codec.h"

#include "engine/loop_pool.h"
#include "engine/pixel_samples.h"
#include "imageio/atomic_save.h"
#include "imageio/byte_fields.h"
#include "imageio/run/block_pictures.h"
#include "imageio/run/picture_views.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfTileDescription.h>
#include <Iex.h>
#include <half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace tess {
namespace {

// The library reads from memory: the bytes are all there, so it may take pointers into them.
class ByteReader : public Imf::IStream {
public:
    explicit ByteReader(const QByteArray& bytes) : IStream("memory"), bytes_(bytes) {}
    bool isMemoryMapped() const override { return true; }
    char* readMemoryMapped(int n) override
    {
        check(n);
        char* at = const_cast<char*>(bytes_.constData()) + at_;
        at_ += std::uint64_t(n);
        return at;
    }
    bool read(char c[], int n) override
    {
        check(n);
        std::memcpy(c, bytes_.constData() + at_, std::size_t(n));
        at_ += std::uint64_t(n);
        return at_ < std::uint64_t(bytes_.size());
    }
    std::uint64_t tellg() override { return at_; }
    void seekg(std::uint64_t position) override { at_ = position; }

private:
    void check(int n) const
    {
        if (n < 0 || at_ > std::uint64_t(bytes_.size()) || std::uint64_t(n) > std::uint64_t(bytes_.size()) - at_)
            throw Iex::InputExc("the file ends early");
    }
    const QByteArray& bytes_;
    std::uint64_t at_ = 0;
};

// The library writes into memory, and seeks back to fill in its table of line offsets.
class ByteWriter : public Imf::OStream {
public:
    ByteWriter() : OStream("memory") {}
    void write(const char c[], int n) override
    {
        const std::uint64_t end = at_ + std::uint64_t(n);
        if (end > std::uint64_t(bytes.size()))
            bytes.resize(qsizetype(end));
        std::memcpy(bytes.data() + at_, c, std::size_t(n));
        at_ = end;
    }
    std::uint64_t tellp() override { return at_; }
    void seekp(std::uint64_t position) override { at_ = position; }
    QByteArray bytes;

private:
    std::uint64_t at_ = 0;
};

constexpr int kLanes = 4; // R, G, B, A in a float picture
constexpr std::size_t kFloatPixel = kLanes * sizeof(float);

// What a sample that no method can work with becomes.
float Finite(float value)
{
    if (std::isnan(value))
        return 0;
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    return value;
}

// The channels read for the colours, by their names: R, G and B, or one grey channel for
// all three; and whether all that are read (A among them) are half.
struct Channels {
    const char* colour[3] = {"R", "G", "B"};
    bool grey = false;
    bool half = true;
};

// The channel names the file's samples are read from, or the reason there are none.
Result<Channels> ChannelsOf(const Imf::ChannelList& list)
{
    Channels channels;
    const auto has = [&list](const char* name) { return list.findChannel(name) != nullptr; };
    if (!has("R") && !has("G") && !has("B")) {
        std::vector<const char*> names;
        for (auto it = list.begin(); it != list.end(); ++it)
            names.push_back(it.name());
        const char* grey = has("Y") ? "Y" : names.size() == 1 ? names.front() : nullptr;
        if (!grey)
            return Failure{QStringLiteral("The OpenEXR file has no colour channels (R, G, B or Y) to show.")};
        channels.grey = true;
        std::fill(std::begin(channels.colour), std::end(channels.colour), grey);
    }
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string name = it.name();
        const bool read = name == "A" || std::find_if(std::begin(channels.colour), std::end(channels.colour), [&](const char* c) {
                                             return name == c;
                                         }) != std::end(channels.colour);
        if (!read)
            continue;
        if (it.channel().xSampling != 1 || it.channel().ySampling != 1)
            return Failure{QStringLiteral("The OpenEXR file's channel %1 is subsampled; only whole channels can be opened.")
                               .arg(QString::fromStdString(name))};
        channels.half = channels.half && it.channel().type == Imf::HALF;
    }
    return channels;
}

// Straight alpha from the file's premultiplied colours, every sample finite, alpha in
// 0..1; opaque pictures lose their alpha.
void MakeHeld(QImage& picture, const Channels& channels)
{
    bool opaque = true;
    for (int y = 0; y < picture.height(); ++y) {
        auto* pixel = reinterpret_cast<float*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x, pixel += kLanes) {
            float& alpha = pixel[3];
            alpha = std::clamp(Finite(alpha), 0.0f, 1.0f);
            for (int lane = 0; lane < 3; ++lane) {
                if (channels.grey && lane > 0)
                    pixel[lane] = pixel[0];
                pixel[lane] = Finite(pixel[lane]);
                if (alpha > 0 && alpha < 1)
                    pixel[lane] = Finite(float(double(pixel[lane]) / double(alpha)));
            }
            opaque = opaque && alpha == 1;
        }
    }
    if (opaque)
        picture.reinterpretAsFormat(QImage::Format_RGBX32FPx4);
}

QString LibraryReason(const std::exception& e)
{
    const QString what = QString::fromLocal8Bit(e.what()).trimmed();
    return what.isEmpty() ? QStringLiteral("the library gives no reason") : what;
}

// The rows read between two questions to the stop check (loop_pool.h): whole chunks of
// the file, so that no chunk is uncompressed twice - a row of tiles, 256 rows for
// DWAB, else 32 (the most any other compression keeps in one chunk).
int BandRows(const Imf::Header& header)
{
    if (header.hasTileDescription())
        return std::max(1, int(header.tileDescription().ySize));
    return header.compression() == Imf::DWAB_COMPRESSION ? 256 : 32;
}

} // namespace

bool IsExr(QByteArrayView b) { return b.size() >= 8 && b.startsWith("\x76\x2F\x31\x01"); }

std::optional<std::pair<qint64, qint64>> ExrDeclaredSize(QByteArrayView b)
{
    // The first header's attributes: name, type, 32-bit size, value; an empty name ends it.
    qsizetype at = 8;
    const auto text = [&b, &at]() -> std::optional<QByteArrayView> {
        const qsizetype end = b.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView word = b.sliced(at, end - at);
        at = end + 1;
        return word;
    };
    while (at < b.size()) {
        const std::optional<QByteArrayView> name = text();
        if (!name || name->isEmpty())
            return std::nullopt;
        const std::optional<QByteArrayView> type = text();
        if (!type || at + 4 > b.size())
            return std::nullopt;
        const qint64 size = std::int32_t(U32(b, at));
        at += 4;
        if (size < 0 || size > b.size() - at)
            return std::nullopt;
        if (*name == "dataWindow" && *type == "box2i" && size == 16) {
            const auto field = [&](int i) { return qint64(std::int32_t(U32(b, at + 4 * i))); };
            return std::pair{field(2) - field(0) + 1, field(3) - field(1) + 1};
        }
        at += size;
    }
    return std::nullopt;
}

PictureResult DecodeExr(const QByteArray& bytes, Colours)
{
    const std::optional<std::pair<qint64, qint64>> declared = ExrDeclaredSize(bytes);
    if (!declared)
        return Failure{QStringLiteral("The OpenEXR picture's header cannot be read: it names no data window.")};
    if (QString refusal = SizeRefusal(declared->first, declared->second); !refusal.isEmpty())
        return Failure{refusal};
    try {
        ByteReader stream(bytes);
        Imf::InputFile file(stream, 0); // the calling thread alone
        const Imath::Box2i window = file.header().dataWindow();
        const qint64 width = qint64(window.max.x) - window.min.x + 1, height = qint64(window.max.y) - window.min.y + 1;
        if (QString refusal = SizeRefusal(width, height); !refusal.isEmpty())
            return Failure{refusal};
        const Result<Channels> channels = ChannelsOf(file.header().channels());
        if (!channels)
            return Failure{channels.error};
        QImage picture = NewBlockPicture(int(width), int(height), QImage::Format_RGBA32FPx4);
        if (picture.isNull())
            return Failure{QStringLiteral("There is not enough memory for the picture.")};
        Imf::FrameBuffer frame;
        const int lanes = channels.value.grey ? 1 : 3;
        for (int lane = 0; lane < lanes; ++lane)
            frame.insert(channels.value.colour[lane],
                         Imf::Slice::Make(Imf::FLOAT, picture.bits() + lane * sizeof(float), window, kFloatPixel,
                                          std::size_t(picture.bytesPerLine()), 1, 1, 0.0));
        frame.insert("A", Imf::Slice::Make(Imf::FLOAT, picture.bits() + 3 * sizeof(float), window, kFloatPixel,
                                           std::size_t(picture.bytesPerLine()), 1, 1, 1.0));
        file.setFrameBuffer(frame);
        const int band = BandRows(file.header());
        for (qint64 top = window.min.y; top <= window.max.y; top += band) {
            if (!RunGoesOn())
                return DecodeStopped();
            file.readPixels(int(top), int(std::min<qint64>(top + band - 1, window.max.y)));
        }
        MakeHeld(picture, channels.value);
        picture.setText(QLatin1StringView(kExrSampleText),
                        channels.value.half ? QStringLiteral("half") : QStringLiteral("float"));
        return picture;
    } catch (const std::bad_alloc&) {
        return Failure{QStringLiteral("There is not enough memory for the OpenEXR picture.")};
    } catch (const std::exception& e) {
        return Failure{QStringLiteral("The OpenEXR picture cannot be decoded: %1.").arg(LibraryReason(e))};
    }
}

namespace {

constexpr int kStripRows = 16;

// Rows first .. first + count - 1 of the picture as premultiplied float R, G, B, A.
template <PixelLayout L>
void FloatRows(ConstPictureView view, int first, int count, float* out)
{
    using S = Samples<L>;
    constexpr LayoutFacts f = FactsOf(L);
    const double max = f.maxSample();
    const auto sample = [](const std::uint8_t* pixel, int lane) { return double(S::get(pixel, lane)); };
    for (int y = first; y < first + count; ++y) {
        const std::uint8_t* pixel = view.row(y);
        for (int x = 0; x < view.width; ++x, pixel += f.pixelBytes(), out += kLanes) {
            const double alpha = f.hasAlpha() ? sample(pixel, f.alpha) / max : 1.0;
            const int colours[] = {f.red, f.green, f.blue};
            for (int lane = 0; lane < 3; ++lane) {
                const double colour = sample(pixel, colours[lane]) / max;
                out[lane] = float(f.hasAlpha() && alpha != 1 ? colour * alpha : colour);
            }
            out[3] = float(alpha);
        }
    }
}

} // namespace

Done WriteExr(const QImage& picture, QIODevice& device)
{
    const ConstPictureView view = viewOf(picture);
    const LayoutFacts facts = FactsOf(view.layout);
    const Imf::PixelType type = picture.text(QLatin1StringView(kExrSampleText)) == QLatin1StringView("half") ? Imf::HALF
                                                                                                       : Imf::FLOAT;
    const char* names[] = {"R", "G", "B", "A"};
    const int channels = facts.hasAlpha() ? 4 : 3;
    ByteWriter stream;
    try {
        Imf::Header header(picture.width(), picture.height());
        header.compression() = Imf::ZIP_COMPRESSION;
        for (int c = 0; c < channels; ++c)
            header.channels().insert(names[c], Imf::Channel(type));
        Imf::OutputFile file(stream, header, 0); // the calling thread alone: the same bytes everywhere
        std::vector<float> strip(std::size_t(picture.width()) * kLanes * kStripRows);
        // The library converts no sample types on output: half channels take half samples.
        std::vector<half> halves(type == Imf::HALF ? strip.size() : 0);
        const auto rows = WithLayout(view.layout, [](auto samples) { return FloatRows<decltype(samples)::kLayout>; });
        for (int first = 0; first < picture.height(); first += kStripRows) {
            const int count = std::min(kStripRows, picture.height() - first);
            rows(view, first, count, strip.data());
            std::copy(strip.begin(), strip.begin() + std::ptrdiff_t(halves.size()), halves.begin());
            // The strip stands where its rows lie in the picture.
            Imf::FrameBuffer frame;
            const Imath::V2i origin(0, first);
            const std::size_t sampleBytes = type == Imf::HALF ? sizeof(half) : sizeof(float);
            char* samples = type == Imf::HALF ? reinterpret_cast<char*>(halves.data()) : reinterpret_cast<char*>(strip.data());
            for (int c = 0; c < channels; ++c)
                frame.insert(names[c], Imf::Slice::Make(type, samples + std::size_t(c) * sampleBytes, origin, picture.width(),
                                                        count, kLanes * sampleBytes,
                                                        kLanes * sampleBytes * std::size_t(picture.width())));
            file.setFrameBuffer(frame);
            file.writePixels(count);
        }
    } catch (const std::bad_alloc&) {
        return Failure{QStringLiteral("There is not enough memory to encode the EXR file.")};
    } catch (const std::exception& e) {
        return Failure{QStringLiteral("The EXR file cannot be encoded: %1.").arg(LibraryReason(e))};
    }
    return WriteBytes(device, stream.bytes);
}

} // namespace tess
