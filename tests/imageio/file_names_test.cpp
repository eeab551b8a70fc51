// File names that are not UTF-8 (a Latin-1 name from an older system): kept byte for
// byte from the system's bytes to the program's text and back, opened and saved under
// their own name, and found again when a name came through Qt's lossy conversion.
#include "imageio/file_names.h"
#include "imageio/picture_codec.h"
#include "test_pictures.h"

#include <QFile>
#include <QUrl>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tess::test {
namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase kNameCases[] = {
    {"ascii", "plain.png"},
    {"utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8.png"},
    {"latin1", "caf\xE9.png"},
    {"stray_continuation", "a\x80\xBF" "b"},
    {"cut_sequence", "a\xE2\x82"},
    {"overlong_slash", "\xC0\xAF"},
    {"encoded_surrogate", "\xED\xA0\x80"},
    {"beyond_unicode", "\xF4\x90\x80\x80"},
    {"every_high_byte", [] {
         QByteArray all;
         for (int b = 0x80; b <= 0xFF; ++b)
             all += char(b);
         return all;
     }()},
};

class NameBytes : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameBytes, SurviveTheRoundTrip)
{
    const QByteArray& bytes = GetParam().bytes;
    const QString text = FileNameFromNative(bytes);
    EXPECT_EQ(NativeFileName(text), bytes);
    // Text that is UTF-8 reads as Qt reads it.
    if (QString::fromUtf8(bytes).toUtf8() == bytes) {
        EXPECT_EQ(text, QString::fromUtf8(bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NameBytes, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The names in a folder as the system gives them (Qt's listing leaves out the names it
// cannot convert), and their removal, which QTemporaryDir cannot do for the same reason.
QList<QByteArray> NativeEntries(const QByteArray& folder)
{
    QList<QByteArray> entries;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
                entries.push_back(entry->d_name);
        ::closedir(dir);
    }
    return entries;
}

void RemoveNative(const QByteArray& path)
{
    for (const QByteArray& entry : NativeEntries(path))
        RemoveNative(path + '/' + entry);
    if (::unlink(path.constData()) != 0)
        ::rmdir(path.constData());
}

class LatinOneName : public InTempFolder<> {
protected:
    QByteArray NativeFolder() const { return QFile::encodeName(Folder()); }
    void TearDown() override
    {
        for (const QByteArray& entry : NativeEntries(NativeFolder()))
            RemoveNative(NativeFolder() + '/' + entry);
    }
};

// Made, opened and saved over under a name that is not UTF-8.
TEST_F(LatinOneName, OpensAndIsReplaced)
{
    const QString path = FileNameFromNative(QFile::encodeName(Folder()) + "/caf\xE9.png");
    const QImage picture = Detailed(9, 7);
    ASSERT_TRUE(SavePicture(picture, path, *FindSaveFormat(u"PNG")).error.isEmpty());
    EXPECT_EQ(::access((QFile::encodeName(Folder()) + "/caf\xE9.png").constData(), F_OK), 0);
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(MaxDifference(picture, opened.value), 0);
    const QString error = SavePicture(Detailed(5, 3), path, *FindSaveFormat(u"PNG")).error;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(LoadPicture(path).value.size(), QSize(5, 3));
    EXPECT_EQ(NativeEntries(NativeFolder()), QList<QByteArray>{"caf\xE9.png"});
}

// Qt's file dialog and command line turn the byte into U+FFFD; the file is found again
// by listing the folders on its way, unless two entries would read the same.
TEST_F(LatinOneName, ComesBackFromQtsLossyText)
{
    const QByteArray folder = QFile::encodeName(Folder()) + "/dossier \xE9t\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/photo \xFF.png";
    ASSERT_TRUE(SavePicture(Detailed(4, 4), FileNameFromNative(file), *FindSaveFormat(u"PNG")).error.isEmpty());

    const QString lossy = QFile::decodeName(file);
    ASSERT_TRUE(lossy.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(NativeFileName(ExistingFileName(lossy)), file);
    EXPECT_TRUE(LoadPicture(ExistingFileName(lossy)));

    // A second entry that reads the same: no guess.
    const QByteArray twin = folder + "/photo \xFE.png";
    ASSERT_TRUE(SavePicture(Detailed(4, 4), FileNameFromNative(twin), *FindSaveFormat(u"PNG")).error.isEmpty());
    EXPECT_EQ(ExistingFileName(lossy), lossy);
}

TEST(FileNameFromUrl, ReadsPercentEscapesAsBytes)
{
    EXPECT_EQ(NativeFileName(FileNameFromUrl(QUrl::fromEncoded("file:///tmp/caf%E9%20x.png"))),
              QByteArray("/tmp/caf\xE9 x.png"));
    EXPECT_EQ(FileNameFromUrl(QUrl::fromEncoded("file:///tmp/caf%C3%A9.png")), QString::fromUtf8("/tmp/café.png"));
    EXPECT_TRUE(FileNameFromUrl(QUrl(QStringLiteral("https://example.org/a.png"))).isEmpty());
}

} // namespace
} // namespace tess::test
