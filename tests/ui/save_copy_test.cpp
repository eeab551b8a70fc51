// Taking the texture out: the seven "Save as" commands and Copy, with the file dialog
// and the message box answered by the test.
#include "form_fixture.h"
#include "address_space.h"
#include "imageio/picture_codec.h"
#include "ui/file_commands.h"
#include "picture_compare.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tess;
using namespace tess::test;

namespace {

// Flat 16 x 16 blocks in 16 colours: every format, GIF and JPEG included, keeps it.
QImage blockTexture()
{
    // The sides are multiples of 16, so no block is cut off at an edge. The pixel (20, 35) lies in
    // block 1 + 4 * 2 = 9 and gets the colour (144, 147, 60).
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int block = (x / 16) + 4 * (y / 16);
            // With block from 0 to 11, red stays within 0 to 176, green within 123 to 255 and blue
            // within 0 to 180, so no channel leaves the 8-bit range qRgb expects.
            image.setPixel(x, y, qRgb(block * 16, 255 - block * 12, (block % 4) * 60));
        }
    return image;
}

// A texture in a held format with 16-bit samples 8 bits cannot hold and alpha from
// clear to opaque, where the format has them.
QImage heldTexture(QImage::Format format)
{
    QImage image(40, 30, format);
    for (int y = 0; y < image.height(); ++y) {
        // Both pointers view the same row, and the format decides which one is written through:
        // 16-bit samples for the grey and 64-bit formats, whole 32-bit pixels for ARGB32.
        auto* wide = reinterpret_cast<quint16*>(image.scanLine(y));
        auto* narrow = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The casts wrap modulo 65536, as x = 39, y = 29 gives 65936 and so a = 400. At (1, 2)
            // the values are a = 1707, b = 4413 and alpha = 2811. An 8-bit sample widened to 16
            // bits is a multiple of 257, which 1707 is not, so a trip through 8 bits would show in
            // a comparison.
            const quint16 a = quint16(x * 1681 + y * 13), b = quint16(y * 2203 + 7), alpha = quint16((x + y) * 937);
            // Grey has one sample a pixel and is indexed by x. The 64-bit formats have four, so
            // their branch advances the pointer itself through the row and must not be mixed with
            // indexing by x.
            if (format == QImage::Format_Grayscale16)
                wide[x] = a;
            else if (format == QImage::Format_ARGB32)
                narrow[x] = qRgba(a & 255, b & 255, (a ^ b) & 255, alpha & 255);
            else
                for (const quint16 v : {a, b, quint16(a ^ b), format == QImage::Format_RGBA64 ? alpha : quint16(65535)})
                    *wide++ = v;
        }
    }
    return image;
}

// Adds a way to a known texture and an empty folder to save into. A test queues file names in
// answers before it calls save, and a dialog that finds no answer counts as cancelled. Dialogs and
// messages pile up in the order they appeared, so the tests check their counts as well as their
// contents.
struct SaveFixture : Fixture {
    // A run at strength 1, whose bands are 0 on this size: the texture is the picture.
    void makeTexture()
    {
        // The name matters later: the open file is brick.jpeg in the fixture's files folder, apart
        // from the folder the tests save into.
        openPicture(blockTexture(), QStringLiteral("brick.jpeg"));
        c().verticalStrengthText->setText(QStringLiteral("1"));
        c().horizontalStrengthText->setText(QStringLiteral("1"));
        create();
        // Confirms the premise that later comparisons with blockTexture() rest on. By default a
        // failed QCOMPARE returns from this helper alone, and the calling test carries on with the
        // failure recorded.
        QCOMPARE(texture(), blockTexture());
    }
    // Builds a full name and creates nothing, so a test can use it both for a file to be written
    // and for one it makes beforehand.
    QString path(const QString& name) { return folder.filePath(name); }
    // Each fixture gets a new folder, removed again with the fixture. Tests that count its entries
    // rely on it starting empty.
    QTemporaryDir folder;
};

} // namespace

// Each test function, and each data row of one, builds its own fixture, so no form state carries
// over. The clipboard belongs to the whole process and does carry over, which is why tests that
// expect it untouched first put a known text on it.
class SaveCopyTest : public QObject {
    Q_OBJECT

private slots:
    void savingBeforeATextureOnlySaysSo()
    {
        SaveFixture f;
        // A marker text: if the refused save went through the clipboard in any way, the last check
        // would find something else there.
        QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
        f.save(u"PNG");
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Information);
        QCOMPARE(f.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.messages[0].text, QStringLiteral("Please create the texture before you save it"));
        // The check for a texture comes before the file dialog, so the user is not asked for a
        // name that could not be used.
        QVERIFY(f.dialogs.empty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    }

    void copyPutsTheTextureOnTheClipboard()
    {
        SaveFixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
        f.command(Command::CopyTextureToClipboard); // no texture yet: nothing happens
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
        f.makeTexture();
        f.command(Command::CopyTextureToClipboard);
        // Comparing images also compares their formats, and the clipboard may hand back another
        // 32-bit format than it was given, hence the conversion first.
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), blockTexture());
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        // Covers both copies: unlike a save, a copy without a texture is passed over without a
        // message.
        QVERIFY(f.messages.empty());
    }

    // A 16-bit or transparent texture goes on the clipboard as itself and as a PNG of its
    // depth with its alpha, which Qt's reader (libpng) gives back sample for sample; an
    // 8-bit opaque one is left to Qt's own forms.
    void copyOffersAPngAtTheTexturesDepth_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("ownPng");
        // The last column says whether an image/png entry is expected. It is true as soon as the
        // format has alpha or 16-bit samples, and false just for opaque 8-bit pixels.
        QTest::newRow("8-bit") << QImage::Format_RGB32 << false;
        QTest::newRow("8-bit with alpha") << QImage::Format_ARGB32 << true;
        QTest::newRow("16-bit") << QImage::Format_RGBX64 << true;
        QTest::newRow("16-bit with alpha") << QImage::Format_RGBA64 << true;
        QTest::newRow("16-bit grey") << QImage::Format_Grayscale16 << true;
    }
    void copyOffersAPngAtTheTexturesDepth()
    {
        QFETCH(QImage::Format, format);
        QFETCH(bool, ownPng);
        const QImage texture = format == QImage::Format_RGB32 ? blockTexture() : heldTexture(format);
        ProgramState state;
        std::vector<Message> messages;
        // The commands are driven without a form, so the test can hand over a texture in any
        // format directly. The dialog callback returns an empty list, the answer of a cancelled
        // dialog, and messages are collected for checking.
        FileCommands commands(state, [](const FileDialogRequest&) { return QStringList(); },
                              [&messages](const Message& m) { messages.push_back(m); });
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        commands.copy(texture);
        QVERIFY(messages.empty());
        // The clipboard owns this object, and it stays valid only until the clipboard's contents
        // change, so nothing below may set the clipboard.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        // The in-process image must equal the texture in format too, with no reduction to 8 bits
        // on the way to the clipboard.
        QCOMPARE(qvariant_cast<QImage>(data->imageData()), texture);
        QCOMPARE(data->formats().contains(QStringLiteral("image/png")), ownPng);
        if (ownPng) {
            const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
            // The format is checked before the pixels so that a lost alpha channel or a drop to 8
            // bits is reported as such, rather than as a plain difference between images.
            QCOMPARE(png.format(), format);
            QCOMPARE(png, texture);
        }
    }

    // A texture longer than the clipboard's PNG can hold is refused with its limit, and
    // the clipboard keeps what it had, rather than offering an empty picture; a format
    // that cannot hold it says so before the save dialog.
    void copyOrSaveOfATextureTooLongSaysSo()
    {
        SaveFixture f;
        f.openPicture(picture(60, 40));
        f.c().resize->setCheckState(Qt::Checked);
        f.c().outputWidth->setText(QStringLiteral("6"));
        // One pixel over the limit of 1000000, so the boundary itself is tested. A width of 6
        // keeps the picture at about six million pixels, small enough to create quickly.
        f.c().outputHeight->setText(QStringLiteral("1000001"));
        f.create();
        QCOMPARE(f.texture().size(), QSize(6, 1000001));
        QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
        f.command(Command::CopyTextureToClipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
        // An empty result shows that no PNG entry was left behind by a copy that failed halfway.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")).isEmpty());
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(f.messages[0].detail,
                 QStringLiteral("The clipboard takes pictures of at most 1000000 pixels a side; the texture is "
                                "6 x 1000001. Save it as PNG instead."));

        f.save(u"JPG"); // JPG: refused before a name is asked for
        QVERIFY(f.dialogs.empty());
        // The copy's message is still in the list, so the JPG refusal is the second one, at index
        // 1.
        QCOMPARE(f.messages.size(), std::size_t(2));
        QCOMPARE(f.messages[1].text, QStringLiteral("Unable to save to JPG"));
        QCOMPARE(f.messages[1].detail, QStringLiteral("A JPG file holds at most 65500 pixels a side; the texture is "
                                                      "6 x 1000001. Save it as BMP, PNG, TIF, EMF, EXR or JXL."));
    }

    void savingLeavesTheClipboardAsItWas()
    {
        SaveFixture f;
        f.makeTexture();
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's words"));
        // No answer is queued yet, so the dialog is cancelled. The second save below goes through
        // to a file, and the two together cover both ways out of the command.
        f.save(u"PNG"); // cancelled
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's words"));
        f.answers << f.path(QStringLiteral("saved.png"));
        f.save(u"PNG");
        QVERIFY(QFileInfo::exists(f.path(QStringLiteral("saved.png"))));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's words"));
    }

    void dialogProposesTheInputsName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("proposed");
        // The proposal is the part after the last slash or backslash, up to its last full stop:
        // stone.wall.jpg gives stone.wall. A pasted picture has no file name, and .png has nothing
        // before its full stop, so both give an empty proposal.
        QTest::newRow("a path") << "/photos/brick.jpeg" << "brick";
        QTest::newRow("a Windows path") << "C:\\pictures\\stone.wall.jpg" << "stone.wall";
        QTest::newRow("pasted") << "Clipboard" << "";
        QTest::newRow("only full stop first") << "/photos/.png" << "";
    }
    void dialogProposesTheInputsName()
    {
        QFETCH(QString, input);
        QFETCH(QString, proposed);
        SaveFixture f;
        f.makeTexture();
        // Replaces the name after the texture is made, so the paths need not exist: the proposal
        // is worked out from the text alone.
        f.shared.inputName = input.toStdString();
        f.save(u"JPG");
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        const FileDialogRequest& request = f.dialogs[0];
        QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
        QCOMPARE(request.fileName, proposed);
        QCOMPARE(request.nameFilters, QStringList{QStringLiteral("JPG image (*.jpg) (*.jpg)")});
        QCOMPARE(request.defaultSuffix, QStringLiteral("jpg"));
        QVERIFY(request.confirmOverwrite); // asks before replacing a file
    }

    // The dialog proposes the input's own name; choosing the open picture's file, under
    // that name or another one for it, is said to be so and asks again.
    void theOpenPictureIsNeverReplaced_data()
    {
        // The second row gives the open file another name in another folder. Comparing paths would
        // miss it, so it passes only if the program recognises the file itself.
        QTest::addColumn<bool>("secondName");
        QTest::newRow("its own name") << false;
        QTest::newRow("a hard link to it") << true;
    }
    void theOpenPictureIsNeverReplaced()
    {
        QFETCH(bool, secondName);
        SaveFixture f;
        f.makeTexture();
        const QString input = QString::fromStdString(f.shared.inputName);
        QFile original(input);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The bytes are kept for comparison at the end, since an unchanged name or size alone
        // would not show that the contents survived.
        const QByteArray before = original.readAll();
        original.close();
        QString chosen = input;
        if (secondName) {
            chosen = f.path(QStringLiteral("other name.png"));
            // A hard link works only within one file system, so both temporary folders must be on
            // the same one. The check on the return value stops the test here if they are not.
            QCOMPARE(::link(QFile::encodeName(input).constData(), QFile::encodeName(chosen).constData()), 0);
        }
        const QString other = f.path(QStringLiteral("texture.png"));
        // A single save command uses both answers: the first is refused with a message, then the
        // dialog opens again and takes the second.
        f.answers << chosen << other;
        f.save(u"PNG");
        QCOMPARE(f.dialogs.size(), std::size_t(2));
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, QFileInfo(chosen).fileName() + QStringLiteral(" is the picture being worked on"));
        // The second dialog shows the refused name complete with its extension, whereas the first
        // proposal leaves the extension out.
        QCOMPARE(f.dialogs[1].fileName, QFileInfo(chosen).fileName()); // the name stays to be changed
        QCOMPARE(f.dialogs[1].initialFolder, QFileInfo(chosen).absolutePath());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        QVERIFY(QFileInfo::exists(other));
    }

    // After a paste there is no open file: any name may be replaced, as before.
    void afterAPasteAnExistingFileIsReplacedAsAsked()
    {
        SaveFixture f;
        f.makeTexture();
        // The paste takes the place of the open file as the input, and the texture is created
        // again from it. The earlier brick.jpeg stays on disk and is now an ordinary file to the
        // program.
        QGuiApplication::clipboard()->setImage(blockTexture());
        f.command(Command::PasteFromClipboard);
        f.create();
        const QString input = f.files.filePath(QStringLiteral("brick.jpeg"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // The chosen name has an extension of its own, which is kept although the format is PNG:
        // the new bytes must land in brick.jpeg itself for the last check to hold.
        f.answers << input;
        f.save(u"PNG");
        QVERIFY(f.messages.empty());
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() != before); // the program's own PNG writer wrote it anew
    }

    // The save dialog's filter is the format's name as it always read; what the format
    // keeps of a texture is its menu entry's tooltip.
    void saveFiltersAndWhatEachFormatKeeps_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("tip");
        QTest::newRow("JPG") << "JPG" << "JPG image (*.jpg) (*.jpg)" << "Save as JPG: 8 bits, transparency over white";
        QTest::newRow("BMP") << "BMP" << "Bitmap (*.bmp) (*.bmp)" << "Save as BMP: 8 bits, transparency over white";
        QTest::newRow("PNG") << "PNG" << "PNG image (*.png) (*.png)" << "Save as PNG: keeps 16 bits and transparency";
        QTest::newRow("TGA") << "TGA" << "TGA image (*.tga) (*.tga)" << "Save as TGA: keeps transparency, at 8 bits";
        QTest::newRow("TIF") << "TIF" << "TIF image (*.tif) (*.tif)" << "Save as TIF: keeps 16 bits and transparency";
        QTest::newRow("GIF") << "GIF" << "GIF image (*.gif) (*.gif)" << "Save as GIF: 8 bits, transparency over white";
        QTest::newRow("EMF") << "EMF" << "Enhanced Metafile (*.emf) (*.emf)" << "Save as EMF: 8 bits, transparency over white";
    }
    void saveFiltersAndWhatEachFormatKeeps()
    {
        QFETCH(QString, code);
        QFETCH(QString, filter);
        QFETCH(QString, tip);
        SaveFixture f;
        f.makeTexture();
        // No answer is queued, so the dialog records its filter and is cancelled; no file is
        // written for these rows.
        f.save(code);
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        QCOMPARE(f.dialogs[0].nameFilters, QStringList{filter});
        // The Save command is shared by the formats, so a menu entry is found by the command
        // together with its format.
        const QAction* entry = f.form->commandBars().action(Command::SaveTexture, FindSaveFormat(code));
        QVERIFY(entry);
        QCOMPARE(entry->toolTip(), tip);
    }

    void firstDialogAfterStartIsTheSaveDialog()
    {
        SaveFixture f;
        f.makeTexture();
        f.save(u"BMP");
        f.command(Command::Open); // then Open
        QCOMPARE(f.dialogs.size(), std::size_t(2));
        // The first dialog of a run starts in the program's folder, with a closing slash. The next
        // one gets an empty folder, which leaves the choice to the dialog, and this holds although
        // the first was cancelled and was of the other kind.
        QCOMPARE(f.dialogs[0].initialFolder, f.programFolder.path() + QLatin1Char('/'));
        QCOMPARE(f.dialogs[1].initialFolder, QString());
    }

    void everyFormatReadsBack_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("tolerance");
        // Tolerance is the largest difference accepted by the comparison below. The others are 0
        // because flat blocks in a few opaque colours fit even GIF's palette of 256 without loss.
        QTest::newRow("JPG") << QStringLiteral("JPG") << "jpg" << 32; // quality 80: colour edges ring a little
        QTest::newRow("BMP") << QStringLiteral("BMP") << "bmp" << 0;
        QTest::newRow("PNG") << QStringLiteral("PNG") << "png" << 0;
        QTest::newRow("TGA") << QStringLiteral("TGA") << "tga" << 0;
        QTest::newRow("TIF") << QStringLiteral("TIF") << "tif" << 0;
        QTest::newRow("GIF") << QStringLiteral("GIF") << "gif" << 0;
        QTest::newRow("EMF") << QStringLiteral("EMF") << "emf" << 0;
    }
    void everyFormatReadsBack()
    {
        QFETCH(QString, code);
        QFETCH(QString, extension);
        QFETCH(int, tolerance);
        SaveFixture f;
        f.makeTexture();
        f.answers << f.path(QStringLiteral("texture")); // typed without extension
        f.save(code);
        QVERIFY(f.messages.empty());
        // The name was given without an extension, so the file is expected under the name with the
        // format's extension added.
        const QString written = f.path(QStringLiteral("texture.") + extension);
        QVERIFY(QFileInfo::exists(written));
        const PictureResult read = LoadPicture(written);
        QVERIFY2(read, qPrintable(read.error));
        QCOMPARE(read.value.size(), QSize(64, 48));
        const int difference = MaxDifference(read.value, blockTexture());
        QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
        // A count of one shows that neither a temporary file nor a second file under the bare name
        // remains.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files).size(), 1); // nothing left beside it
    }

    void saveRunsOnAWorkerAndTheNextCommandWaitsForIt()
    {
        SaveFixture f;
        f.makeTexture();
        f.answers << f.path(QStringLiteral("worker.png"));
        // Emits the command directly instead of calling save, so that control comes back while the
        // save is still running and the busy state can be seen.
        emit f.form->commandBars().Execute(Command::SaveTexture, FindSaveFormat(u"PNG"));
        QVERIFY(f.form->busy());
        QVERIFY(f.c().statusBar.ProgressShown());
        QCOMPARE(f.c().statusBar.PanelText(2).value(), QStringLiteral("Saving, please wait..."));
        QCOMPARE(f.form->cursor().shape(), Qt::WaitCursor);
        emit f.form->commandBars().Execute(Command::CopyTextureToClipboard); // Copy waits for the save
        QVERIFY(f.form->busy());
        // Lets the waiting work finish. Until then the file may be missing or incomplete, so
        // checks on the results have to come after this call.
        f.settle();
        QVERIFY(QFileInfo::exists(f.path(QStringLiteral("worker.png"))));
        QVERIFY(!f.c().statusBar.ProgressShown());
        QCOMPARE(f.c().statusBar.PanelText(2).value(), QString());
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), blockTexture());
        QVERIFY(f.messages.empty());
    }

    void failedSaveSaysSoAndKeepsTheFileThere()
    {
        SaveFixture f;
        f.makeTexture();
        // A file with a second name (a hard link) is not replaced, whoever runs the test.
        const QString existing = f.path(QStringLiteral("texture.png"));
        {
            // The inner scope closes the file, so its text is on disk before the link is made and
            // the save begins.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's old file");
        }
        QCOMPARE(::link(QFile::encodeName(existing).constData(),
                        QFile::encodeName(f.path(QStringLiteral("second name.png"))).constData()),
                 0);
        f.answers << existing;
        f.save(u"PNG");
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(f.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to save to PNG"));
        QVERIFY(!f.messages[0].detail.isEmpty()); // the system's reason, for the details
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's old file"));
        // The two names of the old file are all that may be there. Hidden files are counted too,
        // so a leftover temporary file with a leading full stop would show.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

#ifdef Q_OS_LINUX
    // A save the memory cannot hold is refused before the writer starts, with the sizes;
    // the texture stays, and so does the file it was to replace.
    void saveTheMemoryCannotHoldSaysSoAndKeepsTheTexture()
    {
        if (kAddressSanitizer)
            QSKIP("AddressSanitizer reserves more address space than any limit leaves");
        SaveFixture f;
        f.makeTexture();
        f.c().resize->setCheckState(Qt::Checked); // GIF's writer: 14 bytes a pixel, 80 MiB
        // 3000 x 2000 pixels at 14 bytes each are 84,000,000 bytes, about 80 MiB, or twice the 40
        // MiB of room granted below.
        f.c().outputWidth->setText(QStringLiteral("3000"));
        f.c().outputHeight->setText(QStringLiteral("2000"));
        f.create();
        // Taken before the limit is set. The copy shares its pixels with the original and costs
        // almost no memory.
        const QImage texture = f.texture();
        QCOMPARE(texture.size(), QSize(3000, 2000));
        const QString existing = f.path(QStringLiteral("texture.gif"));
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's old file");
        }
        f.answers << existing;
        {
            // The limit lasts for this block only. The texture must exist before it and the checks
            // must follow it, because both need memory of their own.
            const AddressSpaceRoom room(40u << 20);
            f.save(u"GIF");
        }
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to save to GIF"));
        QVERIFY2(f.messages[0].detail.startsWith(QStringLiteral(
                     "There is not enough memory to save the texture: writing 3000 x 2000 pixels as GIF takes about")),
                 qPrintable(f.messages[0].detail));
        QCOMPARE(f.texture(), texture);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's old file"));
    }
#endif

#ifdef Q_OS_UNIX
    // Replacing a pipe (or a device node) with a file would break whatever reads it.
    void savingOntoAPipeIsRefusedAndLeavesIt()
    {
        SaveFixture f;
        f.makeTexture();
        const QString pipe = f.path(QStringLiteral("texture.tif"));
        // A pipe without a reader blocks a writer that opens it in the usual way, so the save has
        // to find out what kind of file this is before opening it.
        QCOMPARE(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
        f.answers << pipe;
        f.save(u"TIF");
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to save to TIF"));
        QVERIFY2(f.messages[0].detail.contains(QStringLiteral("not a regular file")), qPrintable(f.messages[0].detail));
        struct stat status {};
        // lstat looks at the name itself and does not follow a link, so a link put in the pipe's
        // place would not pass for the pipe.
        QCOMPARE(::lstat(pipe.toLocal8Bit().constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        // Qt lists pipes only when QDir::System is given. The one entry is the pipe itself, so no
        // temporary file was left beside it.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 1);
    }
#endif
};

// Q_OBJECT in a .cpp file needs the generated .moc file included after the class, or the test
// slots would not link.
QTEST_MAIN(SaveCopyTest)
#include "save_copy_test.moc"
