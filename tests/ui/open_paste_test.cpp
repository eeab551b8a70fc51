// Bringing a picture in through the Open and Paste commands, with the file dialog and
// the message box answered by the test.
#include "declared_png.h"
#include "address_space.h"
#include "form_fixture.h"
#include "imageio/picture_formats.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#endif

#include "imageio/file_names.h"

#include <unistd.h>

using namespace tess;
using namespace tess::test;

namespace {

struct OpenFixture : Fixture {
    // Ends in a slash because the dialog's starting folder is compared with it as plain text.
    QString programFolderName() const { return programFolder.path() + QLatin1Char('/'); }

    QString writePicture(const QString& name, int width, int height)
    {
        const QString path = folder.filePath(name);
        QImage image = picture(width, height);
        image.setPixel(0, 0, qRgb(200, 10, 20));
        image.save(path, "PNG");
        return path;
    }
    QString writeText(const QString& name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("not a picture\n");
        return path;
    }
    void open(const QString& answer)
    {
        answers << answer;
        emit form->commandBars().Execute(Command::Open);
        settle(); // the picture is decoded on a worker
    }
    // The window's input as it stands, to show that a refusal changed nothing.
    void expectInput(const QString& path, double width, int tab)
    {
        QCOMPARE(shared.inputName, path.toStdString());
        QCOMPARE(c().inputPicture.ScaleWidth(), width);
        QCOMPARE(c().tabs.selectedIndex(), tab);
    }

    // As a member of the derived struct it is destroyed before the base fixture, and the files
    // written to it are deleted with it.
    QTemporaryDir folder;
};

} // namespace

class OpenPasteTest : public QObject {
    Q_OBJECT

private slots:
    void openShowsThePictureWithTheSelectionOverIt()
    {
        OpenFixture f;
        const QString path = f.writePicture(QStringLiteral("wall.png"), 640, 480);
        f.open(path);
        MainControls& c = f.c();
        QCOMPARE(f.shared.inputName, path.toStdString());
        QCOMPARE(c.inputPicture.ScaleWidth(), 640.0);
        QCOMPARE(c.inputPicture.ScaleHeight(), 480.0);
        QCOMPARE(f.input().pixel(0, 0), qRgb(200, 10, 20));
        QCOMPARE(placeOf(c.selectionOutline), QRectF(0, 0, 640, 480));
        QVERIFY(c.selectionOutline.Visible());
        QVERIFY(c.horizontalScroll[0].Max() > 0); // the scroll ranges follow the picture
        QCOMPARE(c.tabs.selectedIndex(), 0);
        QVERIFY(f.messages.empty());
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    }

    void dialogIsPreparedAsTheProgramWants()
    {
        OpenFixture f;
        const QString path = f.writePicture(QStringLiteral("one.png"), 8, 8);
        f.open(path);
        f.open(path);
        QCOMPARE(f.dialogs.size(), std::size_t(2));
        const FileDialogRequest& first = f.dialogs[0];
        QCOMPARE(first.kind, FileDialogRequest::Kind::Open);
        QCOMPARE(first.initialFolder, f.programFolderName()); // the very first dialog
        QCOMPARE(first.nameFilters, FileDialog::nameFilters(OpenFilter()));
        QCOMPARE(first.nameFilters.size(), 14);
        QCOMPARE(f.dialogs[1].initialFolder, QString()); // later ones start where the last one was
        QCOMPARE(f.dialogs[1].fileName, path);           // with the name chosen last
    }

    // An installed program's folder is not the user's to write to: the first dialog
    // starts in the Pictures folder then, or in the home folder when there is none.
    void firstDialogOfAProgramInAFolderNotWritable_data()
    {
        QTest::addColumn<bool>("programFolderWritable");
        QTest::addColumn<bool>("picturesExists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("writable") << true << true << "program";
        QTest::newRow("not writable") << false << true << "Pictures";
        QTest::newRow("not writable, no Pictures") << false << false << "home";
    }
    void firstDialogOfAProgramInAFolderNotWritable()
    {
        QFETCH(bool, programFolderWritable);
        QFETCH(bool, picturesExists);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit()); // no user-dirs.dirs
        if (picturesExists)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
        // A folder that does not exist is one nobody may write to, the superuser included.
        OpenFixture f;
        Fixture installed(home.path() + QStringLiteral("/opt/tessellary"));
        Fixture& used = programFolderWritable ? f : installed;
        emit used.form->commandBars().Execute(Command::Open);
        used.settle();
        emit used.form->commandBars().Execute(Command::Open);
        used.settle();
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);

        QCOMPARE(used.dialogs.size(), std::size_t(2));
        const QString folder = expected == "program"    ? f.programFolder.path() + QLatin1Char('/')
                               : expected == "Pictures" ? home.path() + QStringLiteral("/Pictures")
                                                        : home.path();
        QCOMPARE(used.dialogs[0].initialFolder, folder);
        QCOMPARE(used.dialogs[1].initialFolder, QString());
    }

    void firstDialogAlreadyShownStartsWithoutAFolder()
    {
        OpenFixture f;
        emit f.form->commandBars().Execute(Command::SaveTexture, FindSaveFormat(u"JPG")); // a save dialog came first (nothing to save: no dialog)
        QVERIFY(f.dialogs.empty());
        f.c().createTexture->click(); // no input: the message, then the open dialog
        emit f.form->commandBars().Execute(Command::Open);
        QCOMPARE(f.dialogs.size(), std::size_t(2));
        QCOMPARE(f.dialogs[0].initialFolder, f.programFolderName());
        QCOMPARE(f.dialogs[1].initialFolder, QString());
    }

    void namesThatAreNotAnOrdinaryFileChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("empty name") << "empty";
        QTest::newRow("folder") << "folder";
        QTest::newRow("missing file") << "missing";
#ifdef Q_OS_UNIX
        QTest::newRow("named pipe") << "pipe";
#endif
    }
    void namesThatAreNotAnOrdinaryFileChangeNothing()
    {
        QFETCH(QString, kind);
        OpenFixture f;
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        f.c().tabs.select(1);

        if (kind == QLatin1String("empty"))
            f.answers << QString();
        else if (kind == QLatin1String("folder"))
            f.answers << f.folder.path();
        else if (kind == QLatin1String("missing"))
            f.answers << f.folder.filePath(QStringLiteral("gone.png"));
#ifdef Q_OS_UNIX
        else if (kind == QLatin1String("pipe")) {
            const QString pipe = f.folder.filePath(QStringLiteral("pipe.png"));
            QCOMPARE(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
            f.answers << pipe;
        }
#endif
        emit f.form->commandBars().Execute(Command::Open);
        f.settle();
        QCOMPARE(f.shared.inputName, before.toStdString());
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 20.0);
        QCOMPARE(f.c().tabs.selectedIndex(), 1);
        QVERIFY(f.messages.empty());
    }

    // A hidden file chosen in the dialog is not opened either, but never in silence.
    void aHiddenFileChosenIsNamed()
    {
        OpenFixture f;
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        f.answers << f.writePicture(QStringLiteral(".hidden.png"), 30, 30);
        emit f.form->commandBars().Execute(Command::Open);
        QCOMPARE(f.shared.inputName, before.toStdString());
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 20.0);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to open .hidden.png"));
        QVERIFY2(f.messages[0].detail.contains(QStringLiteral("hidden file")), qPrintable(f.messages[0].detail));
    }

    // Given on the command line or dropped, a name that is no picture file is named in
    // the message; the dialog's own choices stay silent (above).
    void namesGivenDirectlyThatAreNoFileSaySo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");
        for (const char* kind : {"missing", "folder", "pipe"}) {
            QTest::newRow(qPrintable(QStringLiteral("command line, %1").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("dropped, %1").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << true;
        }
    }
    void namesGivenDirectlyThatAreNoFileSaySo()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        OpenFixture f;
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        f.c().tabs.select(1);

        const QString name = kind + QStringLiteral(".png");
        const QString path = f.folder.filePath(name);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(f.folder.path()).mkdir(name));
#ifdef Q_OS_UNIX
        else if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
#endif
        if (dropped)
            f.drop(path);
        else
            f.form->openFile(path); // as main() does with the name it was started with
        f.settle();
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(f.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to open ") + name);
        QVERIFY(!f.messages[0].detail.isEmpty());
        f.expectInput(before, 20, 1);
    }

#ifdef Q_OS_LINUX
    // A small file can declare a picture whose decode takes gigabytes; with less memory
    // than that to spare, it is refused from its header, before any pixel is decoded.
    void pictureTheMemoryCannotHoldIsRefusedFromItsHeader_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("opened") << false;
        QTest::newRow("pasted") << true;
    }
    void pictureTheMemoryCannotHoldIsRefusedFromItsHeader()
    {
        QFETCH(bool, pasted);
        OpenFixture f;
        if (kAddressSanitizer)
            QSKIP("AddressSanitizer reserves more address space than any limit leaves");
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        f.c().tabs.select(1);
        // 23170 x 23170 16-bit RGBA: under the pixel cap, 6 GB to decode.
        const QByteArray huge = PngDeclaring(23170, 23170, 16, 6);
        const QString path = f.folder.filePath(QStringLiteral("huge.png"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(huge);
        }
        if (pasted) {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("image/png"), huge);
            QGuiApplication::clipboard()->setMimeData(data);
        }
        {
            const AddressSpaceRoom room(rlim_t(1) << 30); // 1 GiB more than the process uses now
            if (pasted)
                emit f.form->commandBars().Execute(Command::PasteFromClipboard);
            else
                f.form->openFile(path);
            f.settle();
        }
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].text, pasted ? QStringLiteral("The clipboard holds no picture the program can use")
                                            : QStringLiteral("Unable to open huge.png"));
        QVERIFY2(f.messages[0].detail.contains(QStringLiteral("not enough memory")),
                 qPrintable(f.messages[0].detail));
        f.expectInput(before, 20, 1);
    }
#endif

    // Text named as a picture, the damaged files of other projects' test sets, and valid
    // files no reader on the system takes (tests/imageio/real).
    void fileThatCannotBeDecodedIsReportedAndChangesNothing_data()
    {
        // Empty for the text file, which has to be written to the fixture's folder and so has no
        // path yet.
        QTest::addColumn<QString>("path");
        QTest::newRow("text") << QString();
        const QDir real(QStringLiteral(REAL_PICTURES_DIR));
        // Each file in the folder becomes a row named after it, so a damaged file added there is
        // tested without a change here.
        for (const QFileInfo& file : QDir(real.filePath(QStringLiteral("malformed"))).entryInfoList(QDir::Files))
            QTest::newRow(qPrintable(file.fileName())) << file.filePath();
        for (const char* name : {"bmpsuite/pal2.bmp", "libjpeg-turbo/testorig12.jpg", "libuemf/test_libuemf_ref.wmf"})
            QTest::newRow(name) << real.filePath(QLatin1String(name));
    }
    void fileThatCannotBeDecodedIsReportedAndChangesNothing()
    {
        QFETCH(QString, path);
        OpenFixture f;
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        // Selects a part of the picture, from (2, 3) to (6, 8). An open would select the whole 20
        // x 10, so the outline shows whether the old selection survived.
        f.dragSelection({2, 3}, {6, 8});
        f.c().tabs.select(2);

        // QFETCH makes a local copy, which can be filled in for the text row.
        if (path.isEmpty())
            path = f.writeText(QStringLiteral("notes.png"));
        f.open(path);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(f.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to open ") + QFileInfo(path).fileName());
        QVERIFY(!f.messages[0].detail.isEmpty());
        QCOMPARE(f.shared.inputName, before.toStdString());
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 20.0);
        // The drag's corners give a width of 6 - 2 = 4 and a height of 8 - 3 = 5.
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(2, 3, 4, 5));
        QCOMPARE(f.c().tabs.selectedIndex(), 2);
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    }

    // A picture is decoded on a worker, the window live meanwhile with the busy bar and
    // the hourglass; Esc leaves it and keeps the picture there was, and a command given
    // meanwhile waits for the new picture.
    void openRunsOnAWorkerAndEscLeavesIt()
    {
        OpenFixture f;
        QVERIFY(f.showActive());
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        const QString big = f.writePicture(QStringLiteral("big.png"), 300, 200);
        f.form->openFile(big);
        QVERIFY(f.form->busy());
        QVERIFY(f.c().statusBar.ProgressShown());
        QCOMPARE(f.form->cursor().shape(), Qt::WaitCursor);
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        QVERIFY(!f.form->busy());
        QVERIFY(!f.c().statusBar.ProgressShown());
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(f.c().statusBar.PanelText(2).value(), QStringLiteral("Stopping, please wait..."));
        QThreadPool::globalInstance()->waitForDone(); // the decode left behind ends...
        QCoreApplication::processEvents();
        QCOMPARE(f.c().statusBar.PanelText(2).value(), QStringLiteral("Picture not opened"));
        f.expectInput(before, 20, 0); // ...and changes nothing
        QVERIFY(f.messages.empty());

        f.form->openFile(big);
        QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton); // waits for the picture
        f.settle();
        f.expectInput(big, 300, 1);
        QCOMPARE(f.texture().size(), QSize(300, 200));
    }

    // A picture opened after one left with Esc clears the "Picture not opened" said of
    // the one left.
    void openAfterAnEscClearsItsWords()
    {
        OpenFixture f;
        QVERIFY(f.showActive());
        const QString big = f.writePicture(QStringLiteral("big.png"), 300, 200);
        f.form->openFile(big);
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.c().statusBar.PanelText(2).value(), QStringLiteral("Picture not opened"));
        f.open(big);
        f.expectInput(big, 300, 0);
        QCOMPARE(f.c().statusBar.PanelText(2).value(), QString());
    }

    // A file copied in a file manager (its name as a URL on the clipboard) pastes as
    // that file, opened as Open does.
    void aCopiedFilePastesAsThatFile()
    {
        OpenFixture f;
        const QString path = f.writePicture(QStringLiteral("copied in a file manager.png"), 33, 22);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setMimeData(data);
        emit f.form->commandBars().Execute(Command::PasteFromClipboard);
        f.settle();
        QVERIFY(f.messages.empty());
        f.expectInput(path, 33, 0);
    }

    void openBringsTheInputTabForwardAndLeavesTheTexture()
    {
        OpenFixture f;
        f.open(f.writePicture(QStringLiteral("old.png"), 7, 5));
        f.create();
        const QImage texture = f.texture();
        QCOMPARE(texture.size(), QSize(7, 5));
        f.c().tabs.select(1);
        f.open(f.writePicture(QStringLiteral("new.png"), 12, 9));
        QCOMPARE(f.c().tabs.selectedIndex(), 0);
        QVERIFY(f.c().inputPane.Visible());
        QCOMPARE(f.texture(), texture);
    }

    void droppingOneFileOpensItAsOpenDoes_data()
    {
        QTest::addColumn<QStringList>("names"); // files in the test's folder; "" for text only
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("a picture") << QStringList{"drop.png"} << true << "";
        QTest::newRow("not a picture") << QStringList{"notes.png"} << true << "Unable to open notes.png";
        QTest::newRow("two files") << QStringList{"drop.png", "other.png"} << false << "";
        QTest::newRow("text") << QStringList{""} << false << "";
    }
    void droppingOneFileOpensItAsOpenDoes()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        OpenFixture f;
        const QString picturePath = f.writePicture(QStringLiteral("drop.png"), 48, 36);
        f.writePicture(QStringLiteral("other.png"), 5, 5);
        f.writeText(QStringLiteral("notes.png"));
        QMimeData data;
        if (names == QStringList{QString()}) {
            data.setText(QStringLiteral("just words"));
        } else {
            QList<QUrl> urls;
            for (const QString& name : names)
                urls << QUrl::fromLocalFile(f.folder.filePath(name));
            data.setUrls(urls);
        }
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.form.get(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.form.get(), &drop);
        f.settle();

        const bool opened = accepted && message.isEmpty();
        QCOMPARE(f.shared.inputName, opened ? picturePath.toStdString() : std::string());
        QCOMPARE(f.input().isNull(), !opened);
        QVERIFY(f.dialogs.empty()); // no dialog: the name came with the drop
        QCOMPARE(f.messages.size(), std::size_t(message.isEmpty() ? 0 : 1));
        if (!message.isEmpty())
            QCOMPARE(f.messages[0].text, message);
        QVERIFY(!f.c().outputWidth->acceptDrops()); // the number fields never take a dropped path
    }

    // The command line may name several pictures; the window holds one, so the first
    // opens (or is refused as any file is) and the status bar names those left unopened.
    void commandLineOpensTheFirstOfSeveral_data()
    {
        QTest::addColumn<QStringList>("names"); // files in the test's folder
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("one") << QStringList{"first.png"} << "" << "";
        QTest::newRow("three") << QStringList{"first.png", "second.png", "sub/third.png"} << ""
                               << "Only the first picture opens; left unopened: second.png, third.png";
        QTest::newRow("first is no picture") << QStringList{"notes.png", "first.png"} << "Unable to open notes.png"
                                             << "Only the first picture opens; left unopened: first.png";
    }
    void commandLineOpensTheFirstOfSeveral()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        QFETCH(QString, status);
        OpenFixture f;
        f.writePicture(QStringLiteral("first.png"), 48, 36);
        f.writePicture(QStringLiteral("second.png"), 20, 10);
        QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("sub")));
        f.writePicture(QStringLiteral("sub/third.png"), 30, 10);
        f.writeText(QStringLiteral("notes.png"));
        QStringList paths;
        for (const QString& name : names)
            paths << f.folder.filePath(name);
        QString statusWhileRefused;
        f.onMessage = [&] { statusWhileRefused = f.c().statusBar.PanelText(2).value(); };
        f.form->openFiles(paths);
        f.settle();

        const bool opened = message.isEmpty();
        QCOMPARE(f.shared.inputName, opened ? paths[0].toStdString() : std::string());
        QCOMPARE(f.input().width(), opened ? 48 : 0);
        QCOMPARE(f.messages.size(), std::size_t(opened ? 0 : 1));
        if (!opened) {
            QCOMPARE(f.messages[0].text, message);
            QCOMPARE(statusWhileRefused, status); // told before the refusal's box, not after it
        }
        QCOMPARE(f.c().statusBar.PanelText(2).value(), status);
        QVERIFY(f.dialogs.empty());
    }

    // A file named in Latin-1: the dialog and Qt's URLs give U+FFFD for the byte, the
    // command line gives the program's own text for it; each opens the file.
    void namesThatAreNotUtf8OpenTheirFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("command line") << "command line";
        QTest::newRow("drop") << "drop";
    }
    void namesThatAreNotUtf8OpenTheirFile()
    {
        QFETCH(QString, way);
        OpenFixture f;
        const QByteArray native = QFile::encodeName(f.folder.path()) + "/caf\xE9.png";
        QCOMPARE(::rename(QFile::encodeName(f.writePicture(QStringLiteral("plain.png"), 48, 36)).constData(),
                          native.constData()),
                 0);
        if (way == QLatin1String("dialog")) {
            f.open(QFile::decodeName(native));
        } else if (way == QLatin1String("command line")) {
            f.form->openFile(FileNameFromNative(native));
            f.settle();
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromEncoded("file://" + native.toPercentEncoding("/"))});
            QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f.form.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f.form.get(), &drop);
            f.settle();
        }
        ::unlink(native.constData());
        QVERIFY2(f.messages.empty(), f.messages.empty() ? "" : qPrintable(f.messages[0].detail));
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 48.0);
    }

    void pasteTakesThePictureOnTheClipboard()
    {
        OpenFixture f;
        QImage image = picture(33, 22);
        image.setPixel(32, 21, qRgb(1, 2, 3));
        QGuiApplication::clipboard()->setImage(image);
        f.c().tabs.select(2);
        emit f.form->commandBars().Execute(Command::PasteFromClipboard);
        QCOMPARE(f.shared.inputName, std::string("Clipboard"));
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 33.0);
        QCOMPARE(f.input().pixel(32, 21), qRgb(1, 2, 3));
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 33, 22));
        QCOMPARE(f.c().tabs.selectedIndex(), 0);
    }

    // Anything on the clipboard that gives no picture is said so, and changes nothing.
    void pasteWithoutAUsablePictureSaysSo_data()
    {
        QTest::addColumn<QString>("type"); // "text" for plain text
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << "text" << QByteArray("words, not a picture");
        QTest::newRow("empty picture") << "image/png" << QByteArray();
        QTest::newRow("damaged picture") << "image/png" << QByteArray("\x89PNG\r\n\x1A\n damaged");
        QTest::newRow("too large") << "image/png" << PngDeclaring(100000, 100000);
        // A format the program does not list, which Qt alone would decode: a bitmap
        // declaring 900 million pixels is refused from its header.
        QTest::newRow("foreign, too large") << "image/x-portable-bitmap" << QByteArray("P4 30000 30000\n\0\0\0");
        QTest::newRow("foreign, no size") << "image/x-portable-bitmap" << QByteArray("P4 ");
    }
    void pasteWithoutAUsablePictureSaysSo()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        OpenFixture f;
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        f.c().tabs.select(1);
        auto* data = new QMimeData;
        if (type == QLatin1String("text"))
            data->setText(QString::fromLatin1(bytes));
        else
            data->setData(type, bytes);
        QGuiApplication::clipboard()->setMimeData(data);

        emit f.form->commandBars().Execute(Command::PasteFromClipboard);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Information);
        QCOMPARE(f.messages[0].text, QStringLiteral("The clipboard holds no picture the program can use"));
        QVERIFY(!f.messages[0].detail.isEmpty());
        f.expectInput(before, 20, 1);
    }

    void pasteWithoutAPictureAtStartLeavesTheWindowEmpty()
    {
        OpenFixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("words, not a picture"));
        emit f.form->commandBars().Execute(Command::PasteFromClipboard);
        QCOMPARE(f.shared.inputName, std::string());
        QVERIFY(f.input().isNull());
        QVERIFY(!f.c().selectionOutline.Visible());
        QCOMPARE(f.messages.size(), std::size_t(1));
    }
};

// Makes the main() that runs the slots with a QApplication. The include after it is needed because
// the Q_OBJECT class is defined in a source file, so its generated code must be compiled here.
QTEST_MAIN(OpenPasteTest)
#include "open_paste_test.moc"
