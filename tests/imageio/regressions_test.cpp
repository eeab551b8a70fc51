// Every file in tests/imageio/regressions/ is an input the fuzzer (fuzz/) once found
// troublesome. Opening it must end cleanly: a picture in Format_RGB32, or a refusal that
// says why. A crash, hang or sanitizer report fails the test run.
#include "imageio/web_pic.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace tess {
namespace {

QDir RegressionsFolder()
{
    return QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/regressions"));
}

TEST(Regressions, EveryFileOpensOrIsRefusedCleanly)
{
    const QDir folder = RegressionsFolder();
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no regression files in " << folder.path().toStdString();
    for (const QFileInfo& file : files) {
        SCOPED_TRACE(file.fileName().toStdString());
        WebPic pic;
        if (pic.LoadFromFile(file.absoluteFilePath())) {
            EXPECT_FALSE(pic.Picture().isNull());
            EXPECT_EQ(pic.Picture().format(), QImage::Format_RGB32);
        } else {
            EXPECT_FALSE(pic.lastError().isEmpty());
            EXPECT_TRUE(pic.Picture().isNull()) << "a failed open must leave the picture as it was";
        }
    }
}

// Metafiles of a few bytes that declare a huge drawing: drawing them took the fuzzer
// 10 to 30 seconds and gigabytes. They are refused by their declared size instead.
TEST(Regressions, HugeDrawingsAreRefusedBeforeDrawing)
{
    for (const char* name : {"wmf-placeable-27745x4320.wmf", "emf-drawing-frame-24x20291200.emf"}) {
        SCOPED_TRACE(name);
        WebPic pic;
        EXPECT_FALSE(pic.LoadFromFile(RegressionsFolder().filePath(QLatin1String(name))));
        EXPECT_TRUE(pic.lastError().contains(QStringLiteral("too large"))) << pic.lastError().toStdString();
    }
}

} // namespace
} // namespace tess
