#include "imageio/libraries/stb_reader.h"

#include "engine/loop_pool.h"
#include "imageio/picture_result.h"
#include "imageio/run/block_pictures.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tess {
namespace {

// The file handed to stb_image through its read callbacks, so that a stop can be heard
// during its one call: once the thread's stop check says stop, no more bytes come, stb
// ends (or fills the rest with zeros), and the picture is dropped. The check is asked
// once per step of bytes, not per small read stb makes.
class StbFeed {
public:
    explicit StbFeed(const QByteArray& bytes) : bytes_(bytes) {}

    static stbi_io_callbacks Callbacks() { return {&Read, &Skip, &AtEnd}; }
    bool stopped() const { return stopped_; }

private:
    static constexpr qsizetype kAskStep = qsizetype(32) << 10;

    static int Read(void* user, char* data, int size)
    {
        auto& feed = *static_cast<StbFeed*>(user);
        if (feed.stopped_)
            return 0;
        if (feed.at_ >= feed.nextAsk_) {
            feed.nextAsk_ = feed.at_ + kAskStep;
            if (!RunGoesOn()) {
                feed.stopped_ = true;
                return 0;
            }
        }
        const qsizetype count = std::min<qsizetype>(size, feed.bytes_.size() - feed.at_);
        std::memcpy(data, feed.bytes_.constData() + feed.at_, std::size_t(count));
        feed.at_ += count;
        return int(count);
    }
    static void Skip(void* user, int count)
    {
        auto& feed = *static_cast<StbFeed*>(user);
        feed.at_ = std::min<qsizetype>(feed.at_ + count, feed.bytes_.size());
    }
    static int AtEnd(void* user)
    {
        const auto& feed = *static_cast<const StbFeed*>(user);
        return feed.stopped_ || feed.at_ >= feed.bytes_.size();
    }

    const QByteArray& bytes_;
    qsizetype at_ = 0;
    qsizetype nextAsk_ = 0;
    bool stopped_ = false;
};

constexpr std::size_t kCopyStep = std::size_t(8) << 20;

// A row of grey, grey and alpha, RGB or RGBA samples as RGBA, as stb_image widens them:
// grey to all three colours, a missing alpha 255.
void WidenRow(const stbi_uc* in, int channels, int width, uchar* out)
{
    if (channels == 4) {
        std::memcpy(out, in, std::size_t(width) * 4);
        return;
    }
    for (int x = 0; x < width; ++x, in += channels, out += 4) {
        const bool grey = channels < 3;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        out[3] = channels == 2 ? in[1] : 255;
    }
}

} // namespace

Result<QImage> ReadWithStb(const QByteArray& bytes, const char* name)
{
    const stbi_io_callbacks callbacks = StbFeed::Callbacks();
    int width = 0, height = 0, channels = 0;
    {
        StbFeed header(bytes);
        if (!stbi_info_from_callbacks(&callbacks, &header, &width, &height, &channels))
            return header.stopped() ? Result<QImage>(DecodeStopped())
                                    : Failure{QStringLiteral("The %1 picture's header cannot be read: %2.")
                                                  .arg(QLatin1StringView(name),
                                                       QString::fromLatin1(stbi_failure_reason()))};
    }
    // A top-down BMP's height is negative, and stb_image's header reader passes it on.
    height = std::abs(height);
    if (QString refusal = SizeRefusal(width, height); !refusal.isEmpty())
        return Failure{refusal};
    // Decoded in the file's own channels: stb_image's pass that would widen them to four
    // could not be stopped; the widening is done here, in the copy it needs anyway.
    StbFeed feed(bytes);
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_callbacks(&callbacks, &feed, &width, &height, &channels, 0), stbi_image_free);
    if (feed.stopped() || !RunGoesOn()) // stb_image's passes after its read hear nothing
        return DecodeStopped();
    if (!pixels || channels < 1 || channels > 4)
        return Failure{QStringLiteral("The %1 picture cannot be decoded: %2.")
                           .arg(QLatin1StringView(name), QString::fromLatin1(stbi_failure_reason()))};
    // Copied out of stb_image's buffer into a picture block, whose pages fault in cheaply,
    // though a big picture's still take long: a band of rows at a time, asking between.
    QImage picture = NewBlockPicture(width, height, QImage::Format_RGBA8888);
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    const int band = int(std::clamp<qint64>(qint64(kCopyStep / 4) / width, 1, height));
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    for (int y = 0; y < height; ++y) {
        if (y % band == 0 && !RunGoesOn())
            return DecodeStopped();
        WidenRow(pixels.get() + std::size_t(y) * rowBytes, channels, width, picture.scanLine(y));
    }
    return picture;
}

} // namespace tess
