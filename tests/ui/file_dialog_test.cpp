// The file dialog layer: what a dialog is asked to show, what comes back when the user
// chooses a name (with the default extension added to a bare one), and a cancel, which
// is an ordinary result that empties fileName.
#include "ui/file_dialog.h"
#include "imageio/picture_formats.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

// Stands in for the desktop's dialog: records each request and gives the set answer.
struct Answers {
    std::optional<QString> answer;
    std::vector<FileDialogRequest> requests;

    FileDialogAnswer Dialog()
    {
        return [this](const FileDialogRequest& request) {
            requests.push_back(request);
            return answer ? QStringList{*answer} : QStringList{};
        };
    }
};

enum class Show { Open, Save };

std::optional<QString> ShowDialog(FileDialog& dialog, Show show)
{
    return show == Show::Open ? dialog.showOpen() : dialog.showSave();
}

struct ChoiceCase {
    const char* name;
    Show show;
    const char* defaultExt;
    std::optional<QString> answer;
    std::optional<QString> chosen; // also what FileName holds afterwards; nothing: empty
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const ChoiceCase kChoices[] = {
    {"open_cancelled", Show::Open, "", std::nullopt, std::nullopt},
    {"save_cancelled", Show::Save, ".png", std::nullopt, std::nullopt},
    {"open_chosen", Show::Open, "", QStringLiteral("/photos/wall.jpg"), QStringLiteral("/photos/wall.jpg")},
    {"save_bare_name_gets_extension", Show::Save, ".png", QStringLiteral("/out/wall"),
     QStringLiteral("/out/wall.png")},
    {"save_extension_without_dot", Show::Save, "tga", QStringLiteral("/out/wall"), QStringLiteral("/out/wall.tga")},
    {"save_own_extension_kept", Show::Save, ".png", QStringLiteral("/out/wall.jpeg"),
     QStringLiteral("/out/wall.jpeg")},
    {"save_dotted_folder_bare_name", Show::Save, ".gif", QStringLiteral("/out.d/wall"),
     QStringLiteral("/out.d/wall.gif")},
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, GivesThePathAndKeepsItInFileName)
{
    const ChoiceCase& c = GetParam();
    Answers answers{c.answer, {}};
    FileDialog dialog(answers.Dialog());
    dialog.fileName = QStringLiteral("proposed");
    dialog.defaultSuffix = QLatin1StringView(c.defaultExt);
    EXPECT_EQ(ShowDialog(dialog, c.show), c.chosen);
    EXPECT_EQ(dialog.fileName, c.chosen.value_or(QString()));
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].kind,
              c.show == Show::Open ? FileDialogRequest::Kind::Open : FileDialogRequest::Kind::Save);
}

INSTANTIATE_TEST_SUITE_P(Answers, Choice, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialog, AsksWithItsMembers)
{
    Answers answers{QStringLiteral("/out/wall.tga"), {}};
    FileDialog dialog(answers.Dialog());
    dialog.filter = QStringLiteral("TGA image (*.tga)|*.tga");
    dialog.confirmOverwrite = true;
    dialog.initialFolder = QStringLiteral("/app/");
    dialog.fileName = QStringLiteral("wall");
    dialog.defaultSuffix = QStringLiteral(".tga");
    ASSERT_TRUE(dialog.showSave());
    const FileDialogRequest& request = answers.requests.at(0);
    EXPECT_EQ(request.nameFilters, QStringList{QStringLiteral("TGA image (*.tga) (*.tga)")});
    EXPECT_EQ(request.initialFolder, QStringLiteral("/app/"));
    EXPECT_EQ(request.fileName, QStringLiteral("wall"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("tga"));
    EXPECT_TRUE(request.confirmOverwrite);

    dialog.confirmOverwrite = false;
    ASSERT_TRUE(dialog.showOpen());
    EXPECT_FALSE(answers.requests.at(1).confirmOverwrite);
    EXPECT_EQ(answers.requests.at(1).fileName, QStringLiteral("/out/wall.tga")); // the name chosen last
}

TEST(FileDialog, NameFiltersTakePairsOfDescriptionAndPatterns)
{
    const QString filter = QStringLiteral("Bitmaps (*.bmp;*.dib)|*.bmp;*.dib;|GIF images (*.gif)|*.gif;|");
    EXPECT_EQ(FileDialog::nameFilters(filter), (QStringList{QStringLiteral("Bitmaps (*.bmp;*.dib) (*.bmp *.dib)"),
                                                              QStringLiteral("GIF images (*.gif) (*.gif)")}));
    EXPECT_EQ(FileDialog::nameFilters(OpenFilter()).size(), 14); // the open filter's fourteen entries
}

} // namespace
} // namespace tess
