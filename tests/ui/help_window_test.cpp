// The help window: its contents, its pages and links, F1 when pages are missing, and
// how the pages and the buttons look.
#include "form_fixture.h"
#include "ui/help_window.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QScreen>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextTable>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

using namespace tess;
using namespace tess::test;

namespace {

const QString kPages = QStringLiteral(":/help/");

// Each entry as "depth title=page", in order.
QStringList flatten(const std::vector<HelpTopic>& topics, int depth = 0)
{
    QStringList lines;
    for (const HelpTopic& topic : topics) {
        lines << QStringLiteral("%1 %2=%3").arg(depth).arg(topic.title, topic.page);
        lines << flatten(topic.children, depth + 1);
    }
    return lines;
}

// The help pages copied to a folder of files, less `left out`.
QString copyPages(const QTemporaryDir& dir, const QStringList& leftOut)
{
    const QString folder = dir.path() + QLatin1Char('/');
    for (QDirIterator it(kPages, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next().mid(kPages.size());
        if (leftOut.contains(file))
            continue;
        QDir().mkpath(QFileInfo(folder + file).path());
        QFile::copy(kPages + file, folder + file);
    }
    return folder;
}

// Every page the contents name, in order, the start page first.
QStringList allPages(const std::vector<HelpTopic>& topics)
{
    QStringList pages;
    for (const HelpTopic& topic : topics) {
        if (!topic.page.isEmpty() && !pages.contains(topic.page))
            pages << topic.page;
        for (const QString& page : allPages(topic.children))
            if (!pages.contains(page))
                pages << page;
    }
    return pages;
}

QStringList allPages()
{
    QFile contents(kPages + QLatin1String(HelpWindow::kContentsFile));
    if (!contents.open(QIODevice::ReadOnly))
        return {};
    return allPages(ReadHelpContents(QString::fromLatin1(contents.readAll())));
}

// The lightness of the darkest pixel: the text's strokes on a light button.
int darkest(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

QToolButton* button(const HelpWindow& help, const QString& text)
{
    for (QToolButton* button : help.findChildren<QToolButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheContents_data()
    {
        QTest::addColumn<QString>("sitemap");
        QTest::addColumn<QStringList>("entries");
        const QString entry = QStringLiteral(
            R"(<LI><OBJECT type="text/sitemap"><param name="Name" value="%1"><param name="Local" value="%2"></OBJECT>)");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("one level") << "<UL>" + entry.arg("A", "a.html") + entry.arg("B", "b.html") + "</UL>"
                                   << QStringList{"0 A=a.html", "0 B=b.html"};
        QTest::newRow("nested, then back out")
            << "<ul>" + entry.arg("A", "a.html") + "<ul>" + entry.arg("A1", "a1.html") + "<UL>" +
                   entry.arg("A1x", "x.html") + "</UL></ul>" + entry.arg("B", "b.html") + "</ul>"
            << QStringList{"0 A=a.html", "1 A1=a1.html", "2 A1x=x.html", "0 B=b.html"};
        QTest::newRow("a heading without a page, properties passed over")
            << R"(<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT><UL>)" +
                   entry.arg("Heading", "") + "</UL>"
            << QStringList{"0 Heading="};
        QTest::newRow("entries outside any list are dropped") << entry.arg("A", "a.html") << QStringList();
    }
    void readsTheContents()
    {
        QFETCH(QString, sitemap);
        QFETCH(QStringList, entries);
        QCOMPARE(flatten(ReadHelpContents(sitemap)), entries);
    }

    void showsThePagesWithContentsAndLinks()
    {
        HelpWindow help(kPages);
        help.show();
        QCOMPARE(help.currentPage(), QStringLiteral("index.html"));
        QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("seamless texture")));
        QCOMPARE(help.contents()->topLevelItemCount(), 1);
        QTreeWidgetItem* top = help.contents()->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("Tessellary Help"));
        QCOMPARE(top->childCount(), 7);
        QCOMPARE(help.contents()->currentItem(), top);

        // Choosing an entry shows its page.
        QTreeWidgetItem* keyboard = top->child(5);
        QCOMPARE(keyboard->text(0), QStringLiteral("Keyboard shortcuts"));
        help.contents()->setCurrentItem(keyboard);
        QCOMPARE(help.currentPage(), QStringLiteral("keyboard.html"));
        QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("Ctrl+O")));

        // A link between pages marks its page in the contents; Back returns.
        // (as the browser follows a link: relative to the page shown)
        help.browser()->setSource(help.browser()->source().resolved(QUrl(QStringLiteral("tips.html"))));
        QCOMPARE(help.currentPage(), QStringLiteral("tips.html"));
        QCOMPARE(help.contents()->currentItem()->text(0), QStringLiteral("Tips for good textures"));
        help.browser()->backward();
        QCOMPARE(help.currentPage(), QStringLiteral("keyboard.html"));
        QCOMPARE(help.contents()->currentItem(), keyboard);

        // The pages' pictures load.
        help.showPage(QStringLiteral("index.html"));
        const QVariant image = help.browser()->loadResource(QTextDocument::ImageResource,
                                                            QUrl(QStringLiteral("images/tessellary-48.png")));
        QVERIFY(!image.toByteArray().isEmpty() || !image.value<QImage>().isNull());
    }

    // Every page the contents name, and every page a page links to, is there.
    void theHelpIsComplete()
    {
        QCOMPARE(HelpWindow::missingFiles(kPages), QStringList());
        static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
        for (QDirIterator it(kPages, {QStringLiteral("*.html")}, QDir::Files); it.hasNext();) {
            const QString page = it.next();
            QFile file(page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromLatin1(file.readAll());
            for (auto m = link.globalMatch(text); m.hasNext();) {
                const QString target = m.next().captured(1);
                QVERIFY2(QFileInfo::exists(kPages + target), qPrintable(page + " -> " + target));
            }
        }
    }

    // What the window does and says is in the help: every status text and message box
    // the window shows, every key it answers, and a too small selection as it behaves.
    void theHelpCoversWhatTheWindowDoes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("status bar") << "tabs.html"
                                    << QStringList{"Processing, please wait...", "Processing, please wait... then saving",
                                                   "Stopping, please wait...", "Texture created", "Texture not created",
                                                   "Saving, please wait...", "Picture not opened", "Width is not enough",
                                                   "Height is not enough", "Output size is too large", "Unable to open",
                                                   "is the picture being worked on", "progress bar", "zoom"};
        QTest::newRow("keys") << "keyboard.html"
                              << QStringList{"Esc", "Ctrl+plus", "Ctrl+minus", "Ctrl+0", "Ctrl+1", "Ctrl</span>+wheel",
                                             "Shift</span>+wheel", "Ctrl+E", "Ctrl+H", "Ctrl+L", "endless tiling"};
        QTest::newRow("selection") << "selection.html"
                                   << QStringList{"still makes a texture", "Ctrl</span>+wheel", "Ctrl+0", "100 %"};
    }
    void theHelpCoversWhatTheWindowDoes()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, texts);
        QFile file(kPages + page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read as its words run, whatever the lines and the HTML's spaces.
        QString text = QString::fromLatin1(file.readAll()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        for (const QString& wanted : texts)
            QVERIFY2(text.contains(wanted), qPrintable(page + ": " + wanted));
    }

    void missingFiles_data()
    {
        QTest::addColumn<QStringList>("leftOut");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("complete") << QStringList() << QStringList();
        QTest::newRow("one page") << QStringList{"tips.html"} << QStringList{"tips.html"};
        QTest::newRow("start page") << QStringList{"index.html"} << QStringList{"index.html"};
        QTest::newRow("contents") << QStringList{"help.hhc"} << QStringList{"help.hhc"};
    }
    void missingFiles()
    {
        QFETCH(QStringList, leftOut);
        QFETCH(QStringList, missing);
        QTemporaryDir dir;
        QCOMPARE(HelpWindow::missingFiles(copyPages(dir, leftOut)), missing);
    }

    // The pages' text is in the window's face and size, as the contents beside them are;
    // headings may be larger, nothing is smaller, and keys keep their fixed-width face.
    void pagesUseTheWindowsFont()
    {
        Fixture f;
        QVERIFY(f.showActive());
        QTest::keyClick(f.form.get(), Qt::Key_F1);
        HelpWindow* help = f.form->helpWindow();
        QVERIFY(help);
        const QFont window = f.form->font();
        QCOMPARE(help->contents()->font().family(), window.family());
        for (const QString& page : allPages()) {
            help->showPage(page);
            std::map<qreal, int> characters; // how many characters each size shows
            for (QTextBlock block = help->browser()->document()->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat format = it.fragment().charFormat();
                    const QFont font = format.font();
                    const bool fixedWidth = format.fontFixedPitch() || font.families().contains(QStringLiteral("monospace"));
                    if (fixedWidth)
                        continue;
                    QVERIFY2(font.families().value(0, font.family()) == window.family(),
                             qPrintable(page + ": " + font.families().join(',')));
                    QVERIFY2(font.pointSizeF() >= window.pointSizeF(),
                             qPrintable(page + ": " + QString::number(font.pointSizeF())));
                    characters[font.pointSizeF()] += it.fragment().length();
                }
            const auto most = std::max_element(characters.begin(), characters.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            QVERIFY(most != characters.end());
            QCOMPARE(most->first, window.pointSizeF()); // the body text
        }
    }

    // The help window fits the screen it opens on, and Esc or Ctrl+W closes it.
    void fitsTheScreenAndClosesOnEscOrCtrlW()
    {
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            HelpWindow help(kPages);
            QVERIFY(help.width() <= room.width() && help.height() <= room.height());
            QVERIFY(help.width() >= std::min(860, room.width() * 8 / 10));
            help.show();
            QApplication::setActiveWindow(&help);
            QVERIFY(QTest::qWaitForWindowActive(&help));
            QTest::keySequence(&help, keys);
            QVERIFY(!help.isVisible());
        }
    }

    // No page shows an empty paragraph: the start page opened with a blank gap below its
    // opening paragraph, where a line break cleared the floating logo.
    void pagesHaveNoBlankParagraphs()
    {
        HelpWindow help(kPages);
        for (const QString& page : allPages()) {
            help.showPage(page);
            for (QTextBlock block = help.browser()->document()->begin(); block.isValid(); block = block.next()) {
                // The document keeps an empty block of its own after a table and at the end.
                const bool afterTable = QTextCursor(block.previous()).currentTable() != nullptr;
                if (block.textList() || afterTable || !block.next().isValid())
                    continue;
                QString text = block.text();
                text.remove(QChar::LineSeparator);
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(page + " after: " + block.previous().text().left(40)));
            }
        }
    }

    // Back and Forward are greyed while there is no page that way, and look it with the
    // skin the program ships with.
    void backAndForwardGreyWithoutHistory()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(SKIN_FILE), folder.filePath(QStringLiteral("skin.cjstyles"))));
        Fixture f(folder.path() + QLatin1Char('/'));
        QVERIFY(f.showActive());
        QTest::keyClick(f.form.get(), Qt::Key_F1);
        HelpWindow* help = f.form->helpWindow();
        QVERIFY(help);
        QToolButton* back = button(*help, QStringLiteral("Back"));
        QToolButton* forward = button(*help, QStringLiteral("Forward"));
        QVERIFY(back && forward);
        // Grey text is far lighter than the text of a button that can be used.
        const auto greyed = [](QWidget* button, QWidget* usable) {
            return darkest(button) - darkest(usable) >= 60;
        };
        QToolButton* contents = button(*help, QStringLiteral("Contents"));
        QVERIFY(!back->isEnabled() && !forward->isEnabled());
        QVERIFY(greyed(back, contents) && greyed(forward, contents));

        help->showPage(QStringLiteral("tips.html"));
        QVERIFY(back->isEnabled() && !forward->isEnabled());
        QVERIFY(!greyed(back, contents) && greyed(forward, contents));

        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(help->currentPage(), QStringLiteral("index.html"));
        QVERIFY(greyed(back, contents) && !greyed(forward, contents));
    }

    // F1 never does nothing: the help opens, or the user learns which pages are missing.
    void f1_data()
    {
        QTest::addColumn<QStringList>("leftOut");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("detail"); // empty: no message
        QTest::newRow("complete") << QStringList() << true << QString();
        QTest::newRow("a page missing") << QStringList{"tips.html"} << true << "tips.html";
        QTest::newRow("start page missing") << QStringList{"index.html"} << false << "index.html";
        QTest::newRow("no folder") << QStringList{"*"} << false << "help.hhc, index.html";
    }
    void f1()
    {
        QFETCH(QStringList, leftOut);
        QFETCH(bool, opens);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        const QString folder = leftOut == QStringList{"*"} ? dir.path() + "/none/" : copyPages(dir, leftOut);
        Fixture f({}, folder);
        QVERIFY(f.showActive());
        QTest::keyClick(f.form.get(), Qt::Key_F1);
        QCOMPARE(f.form->helpWindow() != nullptr && f.form->helpWindow()->isVisible(), opens);
        QCOMPARE(f.messages.size(), detail.isEmpty() ? 0u : 1u);
        if (!detail.isEmpty()) {
            QCOMPARE(f.messages[0].text, QStringLiteral("Some help pages cannot be found."));
            QVERIFY(f.messages[0].detail.endsWith(detail));
        }
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
