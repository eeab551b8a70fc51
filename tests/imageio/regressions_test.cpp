// Every file in tests/imageio/regressions/ is an input the fuzzer (fuzz/) once found
// troublesome. Opening it must end cleanly: a picture in a held format, or a refusal that
// says why. A crash, hang or sanitizer report fails the test run.
#include "imageio/picture_codec.h"
#include "imageio/run/picture_views.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace tess {
namespace {

QDir RegressionsFolder()
{
    return QDir(QStringLiteral(REGRESSIONS_DIR));
}

TEST(Regressions, EveryFileOpensOrIsRefusedCleanly)
{
    const QDir folder = RegressionsFolder();
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no regression files in " << folder.path().toStdString();
    for (const QFileInfo& file : files) {
        SCOPED_TRACE(file.fileName().toStdString());
        const PictureResult opened = LoadPicture(file.absoluteFilePath());
        if (opened) {
            EXPECT_TRUE(LayoutOf(opened.value.format())) << opened.value.format();
            EXPECT_TRUE(opened.error.isEmpty());
        } else {
            EXPECT_FALSE(opened.error.isEmpty());
        }
    }
}

// Metafiles of a few bytes that declare a huge drawing: drawing them took the fuzzer
// 10 to 30 seconds and gigabytes. They are refused by their declared size instead.
TEST(Regressions, HugeDrawingsAreRefusedBeforeDrawing)
{
    for (const char* name : {"wmf-placeable-27745x4320.wmf", "emf-drawing-frame-24x20291200.emf"}) {
        SCOPED_TRACE(name);
        const PictureResult opened = LoadPicture(RegressionsFolder().filePath(QLatin1String(name)));
        EXPECT_FALSE(opened);
        EXPECT_TRUE(opened.error.contains(QStringLiteral("too large"))) << opened.error.toStdString();
    }
}

// Metafiles whose fields make libUEMF's own record checks overflow a signed int (a
// bitmap of 253572632 x 1348617352 pixels, an end record of 2^30 palette entries, a clip
// region of 1329865020 rectangles) or read past the record (a clip region with no data),
// or read UTF-16 text at an odd address or a bitmap header at an address no multiple of
// 4; and metafiles that pass those checks but make libemf2svg's drawing do the same (a
// bitmap header it reads where the record says there is none: misaligned, or -2147432320
// pixels wide; bounds from 2097152 down to -2147483633): undefined behaviour inside the libraries, so they
// are refused as damaged before either library sees them.
TEST(Regressions, MetafilesThatTripTheLibrarysChecksAreRefusedFirst)
{
    for (const char* name : {"emf-bitmap-area-overflows-int.emf", "emf-end-palette-count-overflows-int.emf",
                             "emf-description-at-odd-offset.emf", "emf-clip-region-count-overflows-int.emf",
                             "emf-clip-region-without-data-read-past-record.emf", "emf-bitmap-header-misaligned.emf",
                             "emf-unsized-bitmap-header-misaligned.emf", "emf-unsized-bitmap-width-overflows-int.emf",
                             "emf-bounds-height-overflows-int.emf"}) {
        SCOPED_TRACE(name);
        const PictureResult opened = LoadPicture(RegressionsFolder().filePath(QLatin1String(name)));
        EXPECT_FALSE(opened);
        EXPECT_TRUE(opened.error.contains(QStringLiteral("damaged"))) << opened.error.toStdString();
    }
}

} // namespace
} // namespace tess
