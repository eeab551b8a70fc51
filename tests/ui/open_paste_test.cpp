// Bringing a picture in through the Open and Paste commands, with the file dialog and
// the message box answered by the test.
#include "form_fixture.h"
#include "imageio/picture_formats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tess;
using namespace tess::test;

namespace {

struct OpenFixture : Fixture {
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
        emit form->commandBars().Execute(1021);
    }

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
        QCOMPARE(f.shared.InputName, path.toStdString());
        QCOMPARE(c.inputPicture.ScaleWidth(), 640.0);
        QCOMPARE(c.inputPicture.ScaleHeight(), 480.0);
        QCOMPARE(c.inputPicture.Picture().pixel(0, 0), qRgb(200, 10, 20));
        QCOMPARE(placeOf(c.selectionOutline), QRectF(0, 0, 640, 480));
        QVERIFY(c.selectionOutline.Visible());
        QVERIFY(c.horizontalScroll[0].Max() > 0); // the scroll ranges follow the picture
        QCOMPARE(c.tabs.SelectedIndex(), 1);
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
        QCOMPARE(first.nameFilters, CommonDialog::NameFilters(OpenFilter()));
        QCOMPARE(first.nameFilters.size(), 10);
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
        emit used.form->commandBars().Execute(1021);
        emit used.form->commandBars().Execute(1021);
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
        emit f.form->commandBars().Execute(1024); // a save dialog came first (nothing to save: no dialog)
        QVERIFY(f.dialogs.empty());
        f.c().createTexture->click(); // no input: the message, then the open dialog
        emit f.form->commandBars().Execute(1021);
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
        QTest::newRow("hidden file") << "hidden";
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
        f.c().tabs.Select(2);

        if (kind == QLatin1String("empty"))
            f.answers << QString();
        else if (kind == QLatin1String("folder"))
            f.answers << f.folder.path();
        else if (kind == QLatin1String("hidden"))
            f.answers << f.writePicture(QStringLiteral(".hidden.png"), 30, 30);
        else if (kind == QLatin1String("missing"))
            f.answers << f.folder.filePath(QStringLiteral("gone.png"));
#ifdef Q_OS_UNIX
        else if (kind == QLatin1String("pipe")) {
            const QString pipe = f.folder.filePath(QStringLiteral("pipe.png"));
            QCOMPARE(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
            f.answers << pipe;
        }
#endif
        emit f.form->commandBars().Execute(1021);
        QCOMPARE(f.shared.InputName, before.toStdString());
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 20.0);
        QCOMPARE(f.c().tabs.SelectedIndex(), 2);
        QVERIFY(f.messages.empty());
    }

    void fileThatCannotBeDecodedIsReportedAndChangesNothing()
    {
        OpenFixture f;
        const QString before = f.writePicture(QStringLiteral("before.png"), 20, 10);
        f.open(before);
        f.dragSelection({2, 3}, {6, 8});
        f.c().tabs.Select(3);

        f.open(f.writeText(QStringLiteral("notes.png")));
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].icon, MessageIcon::Critical);
        QCOMPARE(f.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.messages[0].text, QStringLiteral("Unable to open notes.png"));
        QCOMPARE(f.shared.InputName, before.toStdString());
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 20.0);
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(2, 3, 4, 5));
        QCOMPARE(f.c().tabs.SelectedIndex(), 3);
        QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    }

    void openBringsTheInputTabForwardAndLeavesTheTexture()
    {
        OpenFixture f;
        f.open(f.writePicture(QStringLiteral("old.png"), 7, 5));
        f.create();
        const QImage texture = f.c().texturePicture.Picture();
        QCOMPARE(texture.size(), QSize(7, 5));
        f.c().tabs.Select(2);
        f.open(f.writePicture(QStringLiteral("new.png"), 12, 9));
        QCOMPARE(f.c().tabs.SelectedIndex(), 1);
        QVERIFY(f.c().inputPane.Visible());
        QCOMPARE(f.c().texturePicture.Picture(), texture);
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

        const bool opened = accepted && message.isEmpty();
        QCOMPARE(f.shared.InputName, opened ? picturePath.toStdString() : std::string());
        QCOMPARE(f.c().inputPicture.Picture().isNull(), !opened);
        QVERIFY(f.dialogs.empty()); // no dialog: the name came with the drop
        QCOMPARE(f.messages.size(), std::size_t(message.isEmpty() ? 0 : 1));
        if (!message.isEmpty())
            QCOMPARE(f.messages[0].text, message);
        QVERIFY(!f.c().outputWidth->acceptDrops()); // the number fields never take a dropped path
    }

    void pasteTakesThePictureOnTheClipboard()
    {
        OpenFixture f;
        QImage image = picture(33, 22);
        image.setPixel(32, 21, qRgb(1, 2, 3));
        QGuiApplication::clipboard()->setImage(image);
        f.c().tabs.Select(3);
        emit f.form->commandBars().Execute(1022);
        QCOMPARE(f.shared.InputName, std::string("Clipboard"));
        QCOMPARE(f.c().inputPicture.ScaleWidth(), 33.0);
        QCOMPARE(f.c().inputPicture.Picture().pixel(32, 21), qRgb(1, 2, 3));
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 33, 22));
        QCOMPARE(f.c().tabs.SelectedIndex(), 1);
    }

    void pasteWithoutAPictureChangesNothing()
    {
        OpenFixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("words, not a picture"));
        emit f.form->commandBars().Execute(1022);
        QCOMPARE(f.shared.InputName, std::string());
        QVERIFY(f.c().inputPicture.Picture().isNull());
        QVERIFY(!f.c().selectionOutline.Visible());
        QVERIFY(f.messages.empty());
    }
};

QTEST_MAIN(OpenPasteTest)
#include "open_paste_test.moc"
