// A material in the window: several files of one size opened as its maps, a map added,
// one of another size refused, the list of maps and their roles, one run for every map
// (held byte for byte against the command line's --material), Save writing every map
// under its role's name and never over an open map, Copy giving the shown map.
#include "form_fixture.h"

#include "engine/pattern_period.h"
#include "imageio/picture_formats.h"
#include "imageio/run/picture_views.h"
#include "ui/map_list.h"

#include <QClipboard>
#include <QColorSpace>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace tess;
using namespace tess::test;

namespace {

// Noise with a gradient, so that every method has work to do and a cut a path to find.
QImage noise(int width, int height, quint32 seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(int(random.bounded(64)) + x * 3 % 192, int(random.bounded(256)),
                                      int(random.bounded(64)) + y * 2 % 192));
    return image.convertToFormat(format);
}

// The five maps of a stone material, as artists' tools name them, with their roles.
struct NamedMap {
    const char* file;
    MapRole role;
    QImage::Format format;
};
constexpr NamedMap kStone[] = {
    {"stone_basecolor.png", MapRole::Colour, QImage::Format_RGB32},
    {"stone_normal.png", MapRole::NormalGl, QImage::Format_RGB32},
    {"stone_height.png", MapRole::Height, QImage::Format_Grayscale16},
    {"stone_roughness.png", MapRole::Mask, QImage::Format_Grayscale8},
    {"stone_ao.png", MapRole::Mask, QImage::Format_Grayscale8},
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct MaterialFixture : Fixture {
    MaterialFixture() { QDir(files.path()).mkpath(QStringLiteral("out")); }

    // The first `count` maps of the stone written at `size`; their paths.
    QStringList writeStone(int count, QSize size = {64, 48})
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = files.filePath(QLatin1String(kStone[i].file));
            if (!noise(size.width(), size.height(), quint32(i + 1), kStone[i].format).save(path, "PNG"))
                return {};
            paths << path;
        }
        return paths;
    }
    // Open with these files chosen in its dialog at once.
    void openAll(const QStringList& paths)
    {
        answers << paths.join(QLatin1Char('\n'));
        command(Command::Open);
    }
    void addMap(const QString& path)
    {
        answers << path;
        command(Command::AddMap);
    }
    MapList* list() { return form->findChild<MapList*>(); }
    // A click on the list's row, as the user chooses a map.
    void choose(int row)
    {
        QListWidget* rows = list()->list();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row)).center());
    }
};

class MaterialWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Several files chosen at once are one material, each map's role read from its
    // name; the list beside the panes shows them, and only them.
    void openTakesSeveralFilesAsOneMaterial_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two maps") << 2;
        QTest::newRow("five maps") << 5;
    }
    void openTakesSeveralFilesAsOneMaterial()
    {
        QFETCH(int, count);
        MaterialFixture f;
        QVERIFY(f.showActive());
        const QStringList paths = f.writeStone(count);
        f.openPicture(noise(30, 20, 9)); // a plain picture first: no list
        QVERIFY(!f.list()->isVisible());
        const double plainTabsLeft = f.c().tabs.Left();

        f.openAll(paths);
        QVERIFY(f.messages.empty());
        QVERIFY(f.dialogs.back().several);
        QCOMPARE(int(f.document().maps().size()), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(f.document().maps()[std::size_t(i)].name, paths[i]);
            QCOMPARE(f.document().maps()[std::size_t(i)].role, kStone[i].role);
            QVERIFY(f.list()->list()->item(i)->text().contains(MapList::roleLabel(kStone[i].role)));
        }
        QCOMPARE(f.shared.inputName, paths.front().toStdString());
        QVERIFY(f.list()->isVisible());
        QCOMPARE(f.list()->list()->count(), count);
        // The list stands left of the tab strip, which gives it its room.
        QVERIFY(f.c().tabs.Left() > plainTabsLeft);
        QVERIFY(f.list()->geometry().right() < f.c().tabs.widget()->geometry().left());
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 64, 48));

        f.openPicture(noise(30, 20, 9)); // and a plain picture again: the window as before
        QVERIFY(!f.list()->isVisible());
        QCOMPARE(f.c().tabs.Left(), plainTabsLeft);
    }

    // A map of another size is refused with its name and size, and nothing changes:
    // among the files of an Open, or as the map added; so is a file that is no picture.
    void aMapOfAnotherSizeIsRefused()
    {
        MaterialFixture f;
        const QStringList paths = f.writeStone(2);
        f.openAll(paths);
        const QString odd = f.files.filePath(QStringLiteral("stone_height.png"));
        QVERIFY(noise(40, 40, 3).save(odd, "PNG"));

        f.addMap(odd);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to add stone_height.png"));
        QCOMPARE(f.messages[0].detail, QStringLiteral("stone_height.png is 40 x 40 pixels, not 64 x 48 as "
                                                      "stone_basecolor.png; the maps of a material are of one size"));
        QCOMPARE(int(f.document().maps().size()), 2);

        f.openAll({paths[0], odd, paths[1]});
        QCOMPARE(f.messages.size(), std::size_t(2));
        QCOMPARE(f.messages[1].text, QStringLiteral("Unable to open stone_height.png"));
        QVERIFY(f.messages[1].detail.startsWith(QStringLiteral("stone_height.png is 40 x 40 pixels, not 64 x 48")));
        QCOMPARE(int(f.document().maps().size()), 2);
        QCOMPARE(f.document().maps()[1].name, paths[1]);

        // One of the right size is added, its role read from its name; a plain picture
        // becoming a material has its own role read too.
        QVERIFY(noise(64, 48, 3).save(odd, "PNG"));
        f.addMap(odd);
        QCOMPARE(f.messages.size(), std::size_t(2));
        QCOMPARE(int(f.document().maps().size()), 3);
        QCOMPARE(f.document().maps()[2].role, MapRole::Height);

        // A file among them that is no picture is named, and none of them comes in.
        const QString notes = f.files.filePath(QStringLiteral("stone_mask.png"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        file.close();
        f.openAll({paths[1], notes});
        QCOMPARE(f.messages.size(), std::size_t(3));
        QCOMPARE(f.messages[2].text, QStringLiteral("Unable to open stone_mask.png"));
        QCOMPARE(int(f.document().maps().size()), 3);
        QCOMPARE(f.document().maps()[0].name, paths[0]);
    }

    // Choosing a map shows it in the panes; its role is changed with the keyboard as a
    // user would, and the list says so.
    void theChosenMapIsShownAndItsRoleChanged()
    {
        MaterialFixture f;
        QVERIFY(f.showActive());
        f.openAll(f.writeStone(3));
        f.choose(1);
        QCOMPARE(f.document().shownIndex(), 1);
        QVERIFY(f.c().inputPicture.Picture().cacheKey() == f.document().maps()[1].input.screen.cacheKey());
        QComboBox* role = f.list()->role();
        QCOMPARE(role->currentText(), MapList::roleLabel(MapRole::NormalGl));
        role->setFocus();
        QTest::keyClick(role, Qt::Key_Down);
        QCOMPARE(f.document().maps()[1].role, MapRole::NormalDx);
        QVERIFY(f.list()->list()->item(1)->text().contains(MapList::roleLabel(MapRole::NormalDx)));
        QCOMPARE(f.document().maps()[0].role, MapRole::Colour);
        QCOMPARE(f.document().shownIndex(), 1);
        // A role changed away from what the name says is saved under the role's name.
        QCOMPARE(SavedEnding(f.document().maps()[1]), QStringLiteral("_normal_dx"));
        QCOMPARE(SavedEnding(f.document().maps()[0]), QStringLiteral("_basecolor"));
    }

    // Create Texture makes every map by one plan, and Save writes each under its
    // role's name: byte for byte the files the command line's --material writes for
    // the same files and settings.
    void everyMapIsTheCommandLinesTexture_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("index");
        QTest::newRow("mirror") << QStringLiteral("mirror") << 0;
        QTest::newRow("smooth") << QStringLiteral("smooth") << 1;
        QTest::newRow("cut") << QStringLiteral("cut") << 2;
        QTest::newRow("patch") << QStringLiteral("patch") << 3;
    }
    void everyMapIsTheCommandLinesTexture()
    {
        QFETCH(QString, method);
        QFETCH(int, index);
        MaterialFixture f;
        QVERIFY(f.showActive());
        const QStringList paths = f.writeStone(5);
        f.openAll(paths);
        QCOMPARE(QLatin1String(MethodOf(TextureMethod(f.c().method->itemData(index).toInt())).name), method);
        f.c().method->setCurrentIndex(index);
        f.select(QRectF(5, 4, 50, 40));
        f.create();
        QVERIFY(f.messages.empty());
        QVERIFY(f.document().hasTexture());
        QCOMPARE(f.texture().size(), QSize(50, 40));

        f.answers << f.files.filePath(QStringLiteral("out/window.png"));
        f.save(u"PNG");
        QVERIFY(f.messages.empty());

        QProcess cli;
        cli.start(QStringLiteral(TESSELLARY_CLI),
                  QStringList{QStringLiteral("--material")} + paths +
                      QStringList{QStringLiteral("--region"), QStringLiteral("5,4,50,40"), QStringLiteral("--method"),
                                  method, QStringLiteral("-o"), f.files.filePath(QStringLiteral("out/cli.png"))});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        for (const char* ending : {"_basecolor", "_normal", "_height", "_roughness", "_ao"}) {
            const QByteArray window = bytesOf(f.files.filePath(QStringLiteral("out/window%1.png").arg(ending)));
            QVERIFY2(!window.isEmpty(), ending);
            QVERIFY2(window == bytesOf(f.files.filePath(QStringLiteral("out/cli%1.png").arg(ending))), ending);
        }
        QVERIFY(!QFile::exists(f.files.filePath(QStringLiteral("out/window.png"))));
    }

    // No map's texture is ever saved over an open map's file, nor over a file that is
    // there: the dialog says which and asks again.
    void saveNeverReplacesAMapOrAFile()
    {
        MaterialFixture f;
        const QStringList paths = f.writeStone(2);
        f.openAll(paths);
        f.create();
        const QByteArray colour = bytesOf(paths[0]);
        // "stone.png" beside the maps makes stone_basecolor.png: the open map itself.
        f.answers << f.files.filePath(QStringLiteral("stone.png"))
                  << f.files.filePath(QStringLiteral("out/stone.png"));
        f.save(u"PNG");
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("stone_basecolor.png is the picture being worked on"));
        QCOMPARE(f.dialogs.size(), std::size_t(3)); // the open's, then asked twice
        QVERIFY(!f.dialogs.back().confirmOverwrite); // the name chosen is not itself written
        QCOMPARE(bytesOf(paths[0]), colour);
        QVERIFY(QFile::exists(f.files.filePath(QStringLiteral("out/stone_basecolor.png"))));
        QVERIFY(QFile::exists(f.files.filePath(QStringLiteral("out/stone_normal.png"))));

        const QByteArray saved = bytesOf(f.files.filePath(QStringLiteral("out/stone_normal.png")));
        f.answers << f.files.filePath(QStringLiteral("out/stone.png"));
        f.save(u"PNG");
        QCOMPARE(f.messages.size(), std::size_t(2));
        QCOMPARE(f.messages[1].text, QStringLiteral("stone_basecolor.png already exists"));
        QCOMPARE(bytesOf(f.files.filePath(QStringLiteral("out/stone_normal.png"))), saved);

        // Two maps given one role would share a name, whatever the name: said before the
        // dialog is shown.
        QVERIFY(f.showActive());
        f.choose(1);
        QComboBox* role = f.list()->role();
        role->setFocus();
        QTest::keyClick(role, Qt::Key_Home);
        QCOMPARE(f.document().maps()[1].role, MapRole::Colour);
        const std::size_t dialogs = f.dialogs.size();
        f.save(u"PNG");
        QCOMPARE(f.messages.size(), std::size_t(3));
        QCOMPARE(f.messages[2].text, QStringLiteral("The maps stone_basecolor.png and stone_normal.png would both be "
                                                    "saved with the ending _basecolor"));
        QCOMPARE(f.dialogs.size(), dialogs);
    }

    // Enter presses "Create Texture" from the list of maps and its role too, as from any
    // control that does not need Enter itself.
    void enterCreatesFromTheListOfMaps()
    {
        MaterialFixture f;
        QVERIFY(f.showActive());
        f.openAll(f.writeStone(2));
        for (QWidget* control : {static_cast<QWidget*>(f.list()->list()), static_cast<QWidget*>(f.list()->role())}) {
            control->setFocus();
            QVERIFY(control->hasFocus());
            QSignalSpy finished(f.form.get(), &FormMain::runFinished);
            QTest::keyClick(control, Qt::Key_Return);
            QVERIFY(finished.wait(10000));
            QVERIFY(f.document().hasTexture());
        }
    }

    // A map's file with a colour profile (Adobe RGB, an iCCP chunk): a normal map keeps the
    // numbers it stores, as the command line keeps them; the same file opened alone is a
    // picture, shown in sRGB, so its numbers change.
    void aDataMapKeepsTheNumbersItStores()
    {
        MaterialFixture f;
        QVERIFY(f.showActive());
        const QStringList paths = f.writeStone(2);
        const QImage stored = QImage(paths[1]).convertToFormat(QImage::Format_RGB32);
        QImage tagged(paths[1]);
        tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        QVERIFY(tagged.save(paths[1], "PNG"));
        QVERIFY(bytesOf(paths[1]).contains("iCCP"));
        f.openAll(paths);
        QCOMPARE(f.document().maps().size(), std::size_t(2));
        QCOMPARE(f.document().maps()[1].role, MapRole::NormalGl);
        QCOMPARE(f.document().maps()[1].input.held.convertToFormat(QImage::Format_RGB32), stored);
        f.openAll({paths[1]});
        QCOMPARE(f.document().maps().size(), std::size_t(1));
        QVERIFY(f.document().maps()[0].input.held.convertToFormat(QImage::Format_RGB32) != stored);
    }

    // A map whose role is changed to or from colour is read again from its file as the new
    // role asks: a file named for no role opens as colour, made sRGB from its profile; as
    // a normal map it then keeps the numbers it stores, and as colour again it is sRGB.
    void aChangedRoleReadsTheMapAgain()
    {
        MaterialFixture f;
        QVERIFY(f.showActive());
        QStringList paths = f.writeStone(1);
        const QString other = f.files.filePath(QStringLiteral("relief.png"));
        QImage tagged = noise(64, 48, 7);
        const QImage stored = tagged;
        tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        QVERIFY(tagged.save(other, "PNG"));
        paths << other;
        f.openAll(paths);
        QCOMPARE(f.document().maps()[1].role, MapRole::Colour);
        const QImage shown = f.document().maps()[1].input.held.convertToFormat(QImage::Format_RGB32);
        QVERIFY(shown != stored);
        f.choose(1);
        QComboBox* role = f.list()->role();
        role->setFocus();
        QTest::keyClick(role, Qt::Key_Down);
        QCOMPARE(f.document().maps()[1].role, MapRole::NormalGl);
        QTRY_COMPARE(f.document().maps()[1].input.held.convertToFormat(QImage::Format_RGB32), stored);
        QTest::keyClick(role, Qt::Key_Up);
        QCOMPARE(f.document().maps()[1].role, MapRole::Colour);
        QTRY_COMPARE(f.document().maps()[1].input.held.convertToFormat(QImage::Format_RGB32), shown);
        QVERIFY(f.messages.empty());
    }

    // "Fit region to pattern" measures the map the plan is guided by (the colour), as the
    // command line does, even while a map without the pattern is shown.
    void fitRegionMeasuresTheGuideWhateverIsShown()
    {
        MaterialFixture f;
        QVERIFY(f.showActive());
        const QImage bricks =
            QImage(QStringLiteral(PHOTOS_DIR "/oa-streetbricks14.png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!bricks.isNull());
        QImage flat(bricks.size(), QImage::Format_Grayscale8);
        flat.fill(128);
        const QString colour = f.files.filePath(QStringLiteral("wall_basecolor.png"));
        const QString mask = f.files.filePath(QStringLiteral("wall_roughness.png"));
        QVERIFY(bricks.save(colour, "PNG") && flat.save(mask, "PNG"));
        f.openAll({mask, colour});
        QCOMPARE(f.document().maps().size(), std::size_t(2));
        f.choose(0); // the flat mask, which has no period of its own
        QCOMPARE(f.document().shownIndex(), 0);
        f.select(QRectF(0, 0, 200, 170));
        const RegionFit fit = FitRegion(viewOf(bricks), SelectionRect{0, 0, 200, 170});
        QVERIFY(fit.period.down.found());
        QTest::mouseClick(f.c().fitToPattern.get(), Qt::LeftButton);
        QCOMPARE(f.c().selectionOutline.Width(), fit.region.width);
        QCOMPARE(f.c().selectionOutline.Height(), fit.region.height);
    }

    // Copy puts the shown map's texture on the clipboard.
    void copyGivesTheShownMap()
    {
        MaterialFixture f;
        QVERIFY(f.showActive());
        f.openAll(f.writeStone(3));
        f.create();
        f.choose(2);
        f.command(Command::CopyTextureToClipboard);
        QVERIFY(f.messages.empty());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QImage texture = f.document().maps()[2].texture.held;
        QCOMPARE(texture.format(), QImage::Format_Grayscale16);
        const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        QCOMPARE(png, texture);
        QVERIFY(png != f.document().maps()[0].texture.held.convertToFormat(png.format()));
    }
};

} // namespace

QTEST_MAIN(MaterialWindowTest)
#include "material_window_test.moc"
