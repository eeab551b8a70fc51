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
    StbFeed feed(bytes);
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_callbacks(&callbacks, &feed, &width, &height, &channels, 4), stbi_image_free);
    if (feed.stopped())
        return DecodeStopped();
    if (!pixels)
        return Failure{QStringLiteral("The %1 picture cannot be decoded: %2.")
                           .arg(QLatin1StringView(name), QString::fromLatin1(stbi_failure_reason()))};
    // Copied out of stb_image's buffer into a picture block, whose pages fault in cheaply.
    QImage picture = NewBlockPicture(width, height, QImage::Format_RGBA8888);
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    std::memcpy(picture.bits(), pixels.get(), std::size_t(width) * std::size_t(height) * 4);
    return picture;
}

} // namespace tess
