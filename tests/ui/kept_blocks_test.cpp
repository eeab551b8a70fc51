// The window's picture blocks kept from one press to the next and touched ahead after an
// open: a press into a kept block makes exactly what a fresh window makes, the kept blocks
// are given back before a press is refused for memory, and closing the window frees them.
#include "form_fixture.h"

#include "imageio/run/texture_pictures.h"
#include "ui/document.h"
#include "ui/texture_runner.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <set>

using namespace tess;
using namespace tess::test;

namespace {

QImage noise(int width, int height, QImage::Format format, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGBA64);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(random() & 0xFFFF, random() & 0xFFFF, random() & 0xFFFF, 0xFFFF));
    return image.convertToFormat(format);
}

// Every byte of every pixel, the bytes no channel uses included; not the rows' padding.
bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const std::size_t row = std::size_t(a.width()) * std::size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0)
            return false;
    return true;
}

std::uintptr_t addressOf(const QImage& picture) { return reinterpret_cast<std::uintptr_t>(picture.constBits()); }

TextureRunner& runnerOf(Fixture& f) { return *f.form->findChild<TextureRunner*>(); }

// The work picture and the texture as the document holds them, not the screen's copies.
const DocumentMap& mapOf(Fixture& f) { return f.form->document().maps().front(); }

// "Create Texture" pressed, and the texture and its reading shown: nothing left on a worker
// that holds a picture.
void pressAndRead(Fixture& f)
{
    QSignalSpy read(f.form.get(), &FormMain::seamsShown);
    f.create();
    QTRY_COMPARE(read.size(), 1);
}

} // namespace

class KeptBlocksTest : public QObject {
    Q_OBJECT

private slots:
    void aKeptBlockShowsNoOlderPicture_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("8-bit") << QImage::Format_RGB32;
        QTest::newRow("16-bit alpha") << QImage::Format_RGBA64;
        QTest::newRow("16-bit grey, rows padded") << QImage::Format_Grayscale16;
    }
    // A press of the whole picture (into the blocks touched ahead), one of a smaller region,
    // then one of a region between the two, into the first press's blocks: its work
    // picture and texture are byte for byte a fresh window's.
    void aKeptBlockShowsNoOlderPicture()
    {
        QFETCH(QImage::Format, format);
        const QImage input = noise(301, 203, format, 11);
        const QRectF target(5, 7, 201, 150);
        Fixture used;
        used.openPicture(input);
        runnerOf(used).pool().waitForTouching();
        pressAndRead(used);
        const std::set<std::uintptr_t> firstBlocks{addressOf(mapOf(used).work.held),
                                                   addressOf(mapOf(used).texture.held)};
        used.select(QRectF(40, 30, 60, 50));
        pressAndRead(used);
        QTRY_COMPARE(runnerOf(used).pool().keptBlocks(), 2); // the first press's, given back
        used.select(target);
        pressAndRead(used);
        const QImage work = mapOf(used).work.held, texture = mapOf(used).texture.held;
        QVERIFY(firstBlocks.count(addressOf(work)) == 1 && firstBlocks.count(addressOf(texture)) == 1);

        Fixture fresh;
        fresh.openPicture(input);
        fresh.select(target);
        pressAndRead(fresh);
        QCOMPARE(work.size(), QSize(201, 150));
        QVERIFY(sameBytes(work, mapOf(fresh).work.held));
        QVERIFY(sameBytes(texture, mapOf(fresh).texture.held));
    }

    void keptBlocksAreGivenBackBeforeAMemoryRefusal_data()
    {
        QTest::addColumn<bool>("enoughWithoutThem");
        QTest::newRow("enough once they are given back") << true;
        QTest::newRow("too little even then") << false;
    }
    // The window's memory service counts the kept blocks as taken, as the system does; a
    // press whose peak is more than what is free gives them back, asks again, and is
    // refused only if it is still short.
    void keptBlocksAreGivenBackBeforeAMemoryRefusal()
    {
        QFETCH(bool, enoughWithoutThem);
        const QImage input = noise(300, 200, QImage::Format_RGB32, 3);
        const SelectionRect whole{0, 0, 300, 200};
        const TextureSettings settings;
        const std::uint64_t peak = PeakBytes(PlanTexture(300, 200, whole, settings));
        std::uint64_t memory = std::uint64_t(1) << 40;
        std::vector<Message> messages;
        Document document;
        std::vector<NewInput> inputs;
        inputs.push_back({input, QStringLiteral("input.png"), std::nullopt});
        document.setInput(std::move(inputs));
        document.setSelection(whole);
        document.setSettings(settings);
        TextureRunner* runner = nullptr;
        TextureRunner made(document, [&](const Message& message) { messages.push_back(message); },
                           [&] { return memory - std::min(memory, runner->pool().keptBytes()); });
        runner = &made;
        made.prepare();
        made.pool().waitForTouching();
        QCOMPARE(made.pool().keptBytes(), std::uint64_t(2) * 300 * 200 * 4);

        memory = enoughWithoutThem ? peak : peak - 1;
        std::optional<bool> textureMade;
        connect(&made, &TextureRunner::finished, this, [&](bool result) { textureMade = result; });
        QCOMPARE(made.start(), enoughWithoutThem);
        QCOMPARE(made.pool().keptBlocks(), 0);
        if (enoughWithoutThem) {
            QTRY_VERIFY(textureMade.has_value());
            QVERIFY(*textureMade);
            QVERIFY(messages.empty());
        } else {
            QCOMPARE(messages.size(), std::size_t(1));
            QCOMPARE(messages[0].text, QStringLiteral("Output size is too large"));
        }
        made.waitForStop();
    }

    // After an open, blocks for a press of the whole picture are touched ahead; another
    // open gives them back and touches them for the new size; closing the window frees them.
    void touchedAheadForThePictureOpenedAndFreedOnClose()
    {
        Fixture f;
        f.openPicture(noise(300, 200, QImage::Format_RGB32, 5));
        runnerOf(f).pool().waitForTouching();
        QCOMPARE(runnerOf(f).pool().keptBytes(), std::uint64_t(2) * 300 * 200 * 4);
        f.openPicture(noise(200, 100, QImage::Format_RGBA64, 6), QStringLiteral("second.png"));
        runnerOf(f).pool().waitForTouching();
        QCOMPARE(runnerOf(f).pool().keptBytes(), std::uint64_t(2) * 200 * 100 * 8);
        f.form->close();
        QCOMPARE(runnerOf(f).pool().keptBlocks(), 0);
    }
};

QTEST_MAIN(KeptBlocksTest)
#include "kept_blocks_test.moc"
