// Parts of a batch held apart from the program: the share of memory its runs take
// turns at, and the progress it shows on a terminal.
#include "cli/batch.h"
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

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
    progress.finished(shortName, QStringLiteral("it failed"));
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
        progress.finished(job, failures ? QStringLiteral("no") : QString());
        progress.close();
        EXPECT_EQ(Redraws(Written(err)).back(), summary);
        std::fclose(err);
    }
}

} // namespace
} // namespace tess
