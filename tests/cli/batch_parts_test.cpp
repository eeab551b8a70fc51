// Parts of a batch held apart from the program: the share of memory its runs take
// turns at, how its threads are shared, the progress it shows on a terminal and the
// lines of its report.
#include "cli/batch.h"
#include "cli/progress.h"

#include "imageio/file_names.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace tess {
namespace {

// A run takes what it needs when that is free; the free memory is fixed at 100 here.
bool TakeFixed(MemoryShare& share, std::uint64_t need, std::uint64_t& taken)
{
    return share.take([need](std::uint64_t free, std::uint64_t& peak) {
        peak = need;
        return need <= free;
    }, taken);
}

TEST(MemoryShare, ARunWaitsForTheOthersAndIsRefusedOnlyAlone)
{
    MemoryShare share([] { return std::uint64_t(100); });
    std::uint64_t first = 0;
    ASSERT_TRUE(TakeFixed(share, 80, first));
    EXPECT_EQ(first, 80u);

    // Beside the first run the second does not fit: it waits until the first ends.
    std::atomic<bool> secondRan{false};
    std::thread second([&] {
        std::uint64_t taken = 0;
        EXPECT_TRUE(TakeFixed(share, 80, taken));
        secondRan = true;
        share.giveBack(taken);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondRan);
    share.giveBack(first);
    second.join();
    EXPECT_TRUE(secondRan);

    // Alone and still too large: refused at once, holding nothing.
    std::uint64_t taken = 0;
    EXPECT_FALSE(TakeFixed(share, 101, taken));
    EXPECT_TRUE(TakeFixed(share, 100, taken));
    share.giveBack(taken);
}

// Alone and short, a run first has the allocator hand back what earlier pictures freed
// (the command line keeps it), and asks the memory there is again before it is refused.
TEST(MemoryShare, ARunAloneAsksAgainOnceFreedMemoryIsHandedBack)
{
    int asked = 0;
    MemoryShare share([&asked] { return std::uint64_t(++asked == 1 ? 50 : 100); });
    std::uint64_t taken = 0;
    EXPECT_TRUE(TakeFixed(share, 80, taken));
    EXPECT_EQ(asked, 2);
    share.giveBack(taken);
    EXPECT_FALSE(TakeFixed(share, 101, taken)) << "asked once more only";
    EXPECT_EQ(asked, 4);
}

// The memory of the whole job - its decode, its run and its save - is set aside from
// the picture's header, before the picture is decoded; the free memory is fixed here.
struct JobCase {
    const char* code;
    const char* refusal; // empty: the texture is written
};

class JobMemory : public testing::TestWithParam<JobCase> {
protected:
    QTemporaryDir folder_;
};

// A 1000 x 1000 texture with 17 MiB free: the run takes 12 bytes a pixel (the input
// beside the work picture and the texture), a PNG save 4 + 5 and a GIF save 4 + 14, so
// only the GIF is refused, before anything is decoded or written.
TEST_P(JobMemory, CountsTheSaveBeforeTheDecode)
{
    const JobCase& c = GetParam();
    const QString input = folder_.filePath(QStringLiteral("in.png"));
    QImage picture(1000, 1000, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 60));
    ASSERT_TRUE(picture.save(input));
    const SaveFormat* format = FindSaveFormat(QString::fromLatin1(c.code));
    const BatchJob job{input, folder_.filePath(QStringLiteral("out") + QLatin1String(format->extension)), format, {}};
    MemoryShare memory([] { return std::uint64_t(17) << 20; });
    const JobOutcome outcome = MakeOneTexture(job, CliOptions{}, memory, 1);
    EXPECT_EQ(outcome.error.toStdString(), c.refusal);
    EXPECT_EQ(QFile::exists(job.output), !*c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, JobMemory,
    testing::Values(JobCase{"PNG", ""},
                    JobCase{"GIF", "Not enough memory: a 1000 x 1000 texture needs 18 MiB, 17 MiB are free"}),
    [](const auto& info) { return std::string(info.param.code); });

// The process's resident bytes, from the kernel.
std::uint64_t ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
}

// A material of `count` maps filled with one colour, written as PNG files in `folder`,
// its textures as PNG files there too.
BatchJob MaterialJob(const QTemporaryDir& folder, int count, int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 60));
    BatchJob job{folder.filePath(QStringLiteral("m")), {}, FindSaveFormat(u"PNG"), {}};
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("m_%1").arg(i);
        const QString input = folder.filePath(name + QStringLiteral("_in.png"));
        EXPECT_TRUE(picture.save(input));
        const MapRole role = i ? MapRole::Mask : MapRole::Colour;
        job.maps.push_back({input, folder.filePath(name + QStringLiteral(".png")), role});
    }
    return job;
}

// Every map's run and save are counted from the first header, and refused before
// anything is decoded or written when that is not free. Two 1000 x 1000 maps made apart
// from their pictures (a region one row short) take 2 x 12 bytes a pixel in the run
// (24,000,000 bytes, 22.9 MiB), twice a picture's; made in place, the run takes only the
// pictures, and the save is the larger: the two textures beside the PNG writer's memory.
TEST(MaterialJobMemory, CountsEveryMapBeforeTheDecode)
{
    QTemporaryDir folder;
    const BatchJob material = MaterialJob(folder, 2, 1000);
    CliOptions apart;
    apart.region = SelectionRect{0, 0, 1000, 999};
    const struct {
        const char* name;
        CliOptions options;
        int need; // MiB
        const char* refusal;
    } cases[] = {{"apart", apart, 23, "Not enough memory: 2 maps of 1000 x 999 need 23 MiB, 22 MiB are free"},
                 {"in place", CliOptions{}, 18, "Not enough memory: 2 maps of 1000 x 1000 need 18 MiB, 17 MiB are free"}};
    for (const auto& c : cases)
        for (const auto& [mebibytes, refusal] : {std::pair{c.need - 1, c.refusal}, std::pair{c.need, ""}}) {
            for (const MapJob& map : material.maps)
                QFile::remove(map.output);
            const std::uint64_t free = std::uint64_t(mebibytes) << 20;
            MemoryShare memory([free] { return free; });
            const JobOutcome outcome = MakeOneTexture(material, c.options, memory, 1);
            EXPECT_EQ(outcome.error.toStdString(), refusal) << c.name << ", " << mebibytes;
            for (const MapJob& map : material.maps)
                EXPECT_EQ(QFile::exists(map.output), !*refusal) << c.name << ", " << mebibytes;
        }
}

// How much the process has grown when `job` first asks for its share of memory; the job
// must succeed.
std::uint64_t GrownWhenFirstAsked(const BatchJob& job)
{
    const std::uint64_t before = ResidentBytes();
    std::uint64_t grown = 0;
    bool asked = false;
    MemoryShare memory([&] {
        if (!asked)
            grown = ResidentBytes() - std::min(ResidentBytes(), before);
        asked = true;
        return std::uint64_t(1) << 40;
    });
    const JobOutcome outcome = MakeOneTexture(job, CliOptions{}, memory, 1);
    EXPECT_EQ(outcome.error.toStdString(), "");
    EXPECT_TRUE(asked);
    return grown;
}

// When the share is first asked, the picture (36 MB held, 3000 x 3000) is not yet in
// memory: its header alone has told what the job needs.
TEST(JobMemoryOrder, TheShareIsAskedBeforeThePictureIsDecoded)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("in.png"));
    QImage picture(3000, 3000, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 60));
    ASSERT_TRUE(picture.save(input));
    picture = QImage();
    const BatchJob job{input, folder.filePath(QStringLiteral("out.png")), FindSaveFormat(u"PNG"), {}};
    const std::uint64_t grown = GrownWhenFirstAsked(job);
    EXPECT_LT(grown, std::uint64_t(16) << 20) << "grown by " << (grown >> 20) << " MiB";
}

// So it is for a material: none of its maps (36 MB each) is decoded before it asks.
TEST(JobMemoryOrder, AMaterialAsksBeforeAnyMapIsDecoded)
{
    QTemporaryDir folder;
    const BatchJob material = MaterialJob(folder, 2, 3000);
    const std::uint64_t grown = GrownWhenFirstAsked(material);
    EXPECT_LT(grown, std::uint64_t(16) << 20) << "grown by " << (grown >> 20) << " MiB";
}

// A material that does not fit beside a run under way waits for it with none of its maps
// decoded, and is made once the run gives its memory back.
TEST(JobMemoryOrder, AMaterialWaitsForTheRunsUnderWayBeforeDecoding)
{
    QTemporaryDir folder;
    const BatchJob material = MaterialJob(folder, 2, 3000);
    MemoryShare memory([] { return std::uint64_t(1) << 30; });
    std::uint64_t other = 0;
    ASSERT_TRUE(TakeFixed(memory, std::uint64_t(900) << 20, other));
    const std::uint64_t before = ResidentBytes();
    std::atomic<bool> done{false};
    JobOutcome outcome;
    std::thread job([&] {
        outcome = MakeOneTexture(material, CliOptions{}, memory, 1);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    const std::uint64_t grown = ResidentBytes() - std::min(ResidentBytes(), before);
    EXPECT_LT(grown, std::uint64_t(16) << 20) << "grown by " << (grown >> 20) << " MiB while waiting";
    memory.giveBack(other);
    job.join();
    EXPECT_EQ(outcome.error.toStdString(), "");
    for (const MapJob& map : material.maps)
        EXPECT_TRUE(QFile::exists(map.output)) << map.output.toStdString();
}

// The pictures made at once and each one's threads: worked out by hand from the rule
// (at most the threads and the inputs; threads / pictures each, at least one).
struct ShareCase {
    int threads, jobs;
    std::size_t inputs;
    int pictures, perPicture;
};

class Share : public testing::TestWithParam<ShareCase> {};

TEST_P(Share, NeverMoreThreadsThanTheRunHas)
{
    const ShareCase& c = GetParam();
    const ThreadBudget budget = ShareThreads(c.threads, c.jobs, c.inputs);
    EXPECT_EQ(budget.pictures, c.pictures);
    EXPECT_EQ(budget.perPicture, c.perPicture);
    EXPECT_LE(budget.pictures * budget.perPicture, std::max(c.threads, 1));
}

INSTANTIATE_TEST_SUITE_P(Threads, Share,
                         testing::Values(ShareCase{15, 0, 100, 15, 1}, // one thread a picture
                                         ShareCase{15, 0, 3, 3, 5},    // few inputs: the rest for their work
                                         ShareCase{15, 0, 1, 1, 15},
                                         ShareCase{2, 1, 5, 1, 2},     // -j1: the picture has both
                                         ShareCase{2, 4, 5, 2, 1},     // -j above --threads: the threads win
                                         ShareCase{16, 3, 10, 3, 5},   // the remainder stays unused
                                         ShareCase{7, 2, 10, 2, 3},
                                         ShareCase{1, 0, 1, 1, 1},
                                         ShareCase{8, 0, 0, 1, 8},     // no inputs: nothing to share
                                         ShareCase{1024, 1024, 2, 2, 512}));

// Report lines: JSON Lines with a record for every input, names escaped so that the
// line is JSON for any name.
BatchJob Job(const QString& input, const QString& output = QStringLiteral("out.png"))
{
    return {input, output, FindSaveFormat(QStringLiteral("PNG")), {}};
}

TextureSeams Seams()
{
    TextureSeams seams;
    seams.original.topBottom = {6.0, 2.0};
    seams.original.leftRight = {9.0, 3.0};
    seams.seamless.topBottom = {1.0, 2.0};
    seams.seamless.leftRight = {0.0, 2.0, 0.75}; // a mirror: reads 1.75
    seams.original.blurredSpread = 4;
    seams.seamless.blurredSpread = 1;
    return seams;
}

TEST(ReportLine, JsonHasARecordForEveryOutcome)
{
    const BatchJob job = Job(QStringLiteral("in.jpg"));
    const JobOutcome written{{}, false, std::pair<std::int64_t, std::int64_t>{320, 240}, Seams()};
    const JobOutcome skipped{{}, true, std::nullopt, std::nullopt};
    const JobOutcome failed{QStringLiteral("Unable to open in.jpg: it is \"odd\""), false,
                            std::pair<std::int64_t, std::int64_t>{64, 48}, std::nullopt};
    struct Case {
        const char* name;
        JobOutcome outcome;
        const char* line;
    };
    const Case cases[] = {
        {"Written", written,
         R"({"input":"in.jpg","output":"out.png","method":"cut","format":"png","width":320,"height":240,)"
         R"("topBottom":{"original":3,"seamless":0.5,"step":{"original":3,"seamless":0.5},)"
         R"("mirror":{"original":0,"seamless":0}},)"
         R"("leftRight":{"original":3,"seamless":1.75,"step":{"original":3,"seamless":0},)"
         R"("mirror":{"original":0,"seamless":0.75}},"repetition":0.25})"},
        {"Skipped", skipped,
         R"({"input":"in.jpg","output":"out.png","method":"cut","format":"png","width":null,"height":null,)"
         R"("skipped":true})"},
        {"Failed", failed,
         R"({"input":"in.jpg","output":"out.png","method":"cut","format":"png","width":64,"height":48,)"
         R"("error":"Unable to open in.jpg: it is \"odd\""})"},
    };
    for (const Case& c : cases) {
        const QByteArray line = ReportLine(job, c.outcome, TextureMethod::Cut, SeamReport::Json);
        EXPECT_EQ(line.toStdString(), c.line) << c.name;
        QJsonParseError error{};
        QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << c.name << ": " << error.errorString().toStdString();
    }
}

// Every name gives a line of JSON, valid UTF-8, that a JSON reader turns back into
// the name: one that keeps lone surrogates (Qt's, Python's) gives back its bytes too.
TEST(ReportLine, JsonEscapesAnyName)
{
    struct Case {
        const char* name;
        QByteArray bytes; // the file name as the system has it
        const char* json; // how the line writes it
    };
    const Case cases[] = {
        {"Plain", "photos/a.jpg", R"("photos/a.jpg")"},
        {"QuoteAndBackslash", "a\"b\\c.jpg", R"("a\"b\\c.jpg")"},
        {"ControlCharacters", QByteArray("new\nline\ttab\x01\x1F\r.jpg"), R"("new\nline\ttab\u0001\u001f\u000d.jpg")"},
        {"Utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80.jpg", "\"caf\xC3\xA9 \xF0\x9F\x98\x80.jpg\""},
        {"Latin1Byte", "caf\xE9.jpg", R"("caf\udce9.jpg")"},
        {"BrokenSequence", "\xF0\x9F.jpg", R"("\udcf0\udc9f.jpg")"},
    };
    for (const Case& c : cases) {
        const QString name = FileNameFromNative(c.bytes);
        const QByteArray line = ReportLine(Job(name), {{}, true, std::nullopt, std::nullopt}, TextureMethod::Mirror,
                                           SeamReport::Json);
        EXPECT_TRUE(line.startsWith("{\"input\":" + QByteArray(c.json) + ",")) << c.name << ": " << line.toStdString();
        EXPECT_TRUE(QString::fromUtf8(line).toUtf8() == line) << c.name << ": not UTF-8";
        QJsonParseError error{};
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name << ": " << error.errorString().toStdString();
        EXPECT_EQ(NativeFileName(record[QStringLiteral("input")].toString()), c.bytes) << c.name;
    }
}

TEST(ReportLine, TextNamesEachOutcome)
{
    const BatchJob job = Job(FileNameFromNative("caf\xE9.jpg"), QStringLiteral("t/caf.png"));
    EXPECT_EQ(ReportLine(job, {{}, false, std::nullopt, Seams()}, TextureMethod::Mirror, SeamReport::Text),
              QByteArray("caf\xE9.jpg -> t/caf.png: seam top-bottom 3.00 -> 0.50, left-right 3.00 -> 1.75; mirror "
                         "0.00, 0.75; repetition 0.25"));
    EXPECT_EQ(ReportLine(job, {{}, true, std::nullopt, std::nullopt}, TextureMethod::Mirror, SeamReport::Text),
              QByteArray("caf\xE9.jpg -> t/caf.png: skipped, it exists"));
    EXPECT_EQ(ReportLine(job, {QStringLiteral("no room"), false, std::nullopt, std::nullopt}, TextureMethod::Mirror,
                         SeamReport::Text),
              QByteArray("caf\xE9.jpg -> t/caf.png: failed: no room"));
}

std::string Written(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

// Each redraw of the bar: the text after the last "clear the line" before a return or
// the end.
std::vector<std::string> Redraws(const std::string& text)
{
    std::vector<std::string> lines;
    const std::string clear = "\r\033[K";
    for (std::size_t at = text.find(clear); at != std::string::npos; at = text.find(clear, at + 1)) {
        const std::size_t from = at + clear.size();
        std::size_t to = std::min(text.find('\r', from), text.find('\n', from));
        lines.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
    }
    return lines;
}

TEST(ConsoleProgress, TheBarFitsTheTerminalAsItIsAtEachRedraw)
{
    std::FILE* err = std::tmpfile();
    int columns = 80;
    ConsoleProgress progress(ProgressStyle::Bar, 3, stdout, err, [&] { return columns; });
    const BatchJob longName{QStringLiteral("photos/") + QString(120, QLatin1Char('a')) + QStringLiteral("-end.jpg"),
                            QStringLiteral("out.png"), nullptr, {}};
    progress.started(longName);
    columns = 50; // the terminal made narrower while the batch runs
    progress.finished(longName, {});
    const BatchJob shortName{QStringLiteral("b.jpg"), QStringLiteral("b.png"), nullptr, {}};
    progress.started(shortName);
    progress.finished(shortName, {QStringLiteral("it failed")});
    progress.started(shortName);
    progress.finished(shortName, {});
    progress.close();
    const std::string text = Written(err);
    const std::vector<std::string> redraws = Redraws(text);
    ASSERT_GE(redraws.size(), 5u) << text;
    EXPECT_EQ(redraws[0].size(), 79u) << redraws[0];
    // Shortened in the middle: the start and the extension still show.
    EXPECT_EQ(redraws[0].substr(redraws[0].size() - 8), "-end.jpg") << redraws[0];
    EXPECT_NE(redraws[0].find("] 0/3  --:-- left  aaaa"), std::string::npos) << redraws[0];
    EXPECT_NE(redraws[0].find("..."), std::string::npos) << redraws[0];
    for (std::size_t i = 1; i < redraws.size(); ++i)
        EXPECT_LE(redraws[i].size(), 49u) << redraws[i];
    EXPECT_NE(text.find("tessellary-cli: b.jpg: it failed\n"), std::string::npos) << text;
    EXPECT_EQ(redraws.back(), "2 textures written, 1 failed") << text;
    std::fclose(err);
}

TEST(ConsoleProgress, TheSummaryCountsInWords)
{
    for (const auto& [failures, summary] : {std::pair{0, "1 texture written"}, std::pair{1, "0 textures written, 1 failed"}}) {
        std::FILE* err = std::tmpfile();
        ConsoleProgress progress(ProgressStyle::Bar, 1, stdout, err, [] { return 80; });
        const BatchJob job{QStringLiteral("a.jpg"), QStringLiteral("a.png"), nullptr, {}};
        progress.started(job);
        progress.finished(job, {failures ? QStringLiteral("no") : QString()});
        progress.close();
        EXPECT_EQ(Redraws(Written(err)).back(), summary);
        std::fclose(err);
    }
}

} // namespace
} // namespace tess
