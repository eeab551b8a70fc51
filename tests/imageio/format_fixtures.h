#pragma once
// One file of each input suffix the program lists, made at run time from a known
// picture, with what opening it must give: the picture exactly for lossless formats,
// within a small error for JPEG and Photo CD, and inside the drawn areas for metafiles.
#include <QByteArray>
#include <QImage>

#include <ostream>
#include <vector>

namespace tess::test {

struct FormatFixture {
    const char* suffix;
    QImage (*picture)();
    QByteArray (*file)(const QImage& picture);
    int tolerance; // the largest channel difference allowed
    bool drawing;  // compare only inside the drawn areas
    QImage::Format held = QImage::Format_RGB32; // what opening it gives
};

inline void PrintTo(const FormatFixture& f, std::ostream* out) { *out << f.suffix; }

const std::vector<FormatFixture>& FormatFixtures();

// How far an opened picture is from the fixture's picture, the way the fixture compares.
int Difference(const FormatFixture& fixture, const QImage& expected, const QImage& opened);

} // namespace tess::test
