// How the window looks: frames and captions, fields beside their captions, the smallest
// window, scroll bars at the panes' edges, one typeface, where the focus stays, a
// progress text that reads on its bar, and number fields wide enough for their numbers.
#include "form_fixture.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QSlider>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <set>

using namespace tess;
using namespace tess::test;

namespace {

QRect rectIn(QWidget* widget, QWidget* ancestor)
{
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

enum class Skin { None, Shipped, ChunkStyled };

// A program folder holding no skin, the skin the program ships with, or that skin with
// the progress bar's fill styled too, as a user's own skin may do.
QString programFolder(const QTemporaryDir& dir, Skin skin)
{
    if (skin == Skin::None)
        return dir.path() + QLatin1Char('/');
    QFile shipped(QStringLiteral(SKIN_FILE));
    QFile copy(dir.filePath(QStringLiteral("skin.cjstyles")));
    if (!shipped.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
        qFatal("the skin cannot be copied");
    copy.write(shipped.readAll());
    if (skin == Skin::ChunkStyled)
        copy.write("QProgressBar { border: 1px solid #aeb5bf; background: #ffffff; }\n"
                   "QProgressBar::chunk { background-color: #2f6fc1; }\n");
    return dir.path() + QLatin1Char('/');
}

int luma(QRgb colour) { return (299 * qRed(colour) + 587 * qGreen(colour) + 114 * qBlue(colour)) / 1000; }

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 90;
}

} // namespace

Q_DECLARE_METATYPE(Skin)

class WindowLookTest : public QObject {
    Q_OBJECT

private slots:
    // The file dialogs keep their state in a settings file of the test's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A group caption hides its frame's top line behind its text.
    void captionsHideTheirFrameLine_data()
    {
        QTest::addColumn<int>("group");
        for (int group = 0; group < 4; ++group)
            QTest::newRow(QByteArray::number(group)) << group;
    }
    void captionsHideTheirFrameLine()
    {
        QFETCH(int, group);
        Fixture f;
        // Whatever background the skin gives a caption.
        f.form->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
        f.form->show();
        MainControls& c = f.c();
        const std::pair<forms::Label*, forms::Shape*> groups[] = {{&c.selectionCaption, &c.selectionFrame},
                                                                  {&c.verticalCaption, &c.verticalFrame},
                                                                  {&c.horizontalCaption, &c.horizontalFrame},
                                                                  {&c.outputSizeCaption, &c.outputSizeFrame}};
        const auto [caption, frame] = groups[group];
        QWidget* panel = c.settingsPanel.widget();
        const QImage look = panel->grab().toImage();
        const QRect text = caption->widget()->geometry();
        const int line = frame->widget()->geometry().top();
        QVERIFY(text.top() <= line && line <= text.bottom()); // the caption lies over the line
        const QColor lineColour = frame->BorderColor();
        const QColor outside = look.pixelColor(text.left() - 4, line);
        QCOMPARE(outside, lineColour); // the line runs up to the caption
        for (int x = text.left() + 1; x < text.left() + 3; ++x) // the caption's leading blank
            QVERIFY(look.pixelColor(x, line) != lineColour);
    }

    // "Seamless strength:" keeps its colon: the number field starts after it, and keeps
    // its right edge.
    void strengthCaptionsEndBeforeTheirFields()
    {
        Fixture f;
        f.form->show();
        MainControls& c = f.c();
        for (const auto& [caption, field] : {std::pair{&c.verticalStrengthCaption, c.verticalStrengthText.get()},
                                             std::pair{&c.horizontalStrengthCaption, c.horizontalStrengthText.get()}}) {
            QVERIFY(caption->widget()->geometry().right() < field->geometry().left());
            QVERIFY(field->width() * 1.0 >= field->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 8);
        }
        QCOMPARE(c.verticalStrengthText.Left() + c.verticalStrengthText.Width(), 1440.0 + 555);
        QCOMPARE(c.horizontalStrengthText.Left() + c.horizontalStrengthText.Width(), 1455.0 + 555);
    }

    // However small the user makes the window, "Create Texture" stays whole above the
    // status bar, and the tab strip keeps room beside the side panel.
    void smallestWindowShowsCreateTexture()
    {
        Fixture f;
        QVERIFY(f.showActive());
        f.form->resize(50, 50);
        QCoreApplication::processEvents();
        QVERIFY(f.form->width() >= f.form->minimumWidth() && f.form->minimumHeight() > 300);
        MainControls& c = f.c();
        const QRect create = rectIn(c.createTexture.get(), f.form.get());
        const QRect status = rectIn(c.statusBar.widget(), f.form.get());
        QVERIFY2(create.bottom() < status.top(), qPrintable(QStringLiteral("%1 %2").arg(create.bottom()).arg(status.top())));
        QVERIFY(c.tabs.Width() > 0);
        QVERIFY(rectIn(c.settingsPanel.widget(), f.form.get()).right() < f.form->width());
    }

    // The scroll bars end on their pane's edges, wherever the layout puts the pane, so no
    // column or row of the picture shows beyond them.
    void scrollBarsReachThePaneEdges_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        for (const double left : {0.0, 7.0, 11.0})
            for (const double width : {11880.0, 11887.0, 11893.0, 12001.0})
                QTest::addRow("%g, %g", left, width) << left << width << width * 0.61;
    }
    void scrollBarsReachThePaneEdges()
    {
        QFETCH(double, left);
        QFETCH(double, width);
        QFETCH(double, height);
        Fixture f;
        f.openPicture(picture(2000, 1500));
        f.form->layoutWorkspace(left, 300, width, height, true);
        MainControls& c = f.c();
        for (const Pane pane : kPanes) {
            QWidget* box = c.pane(pane).widget();
            QCOMPARE(c.verticalScrollOf(pane).widget()->geometry().right(), box->width() - 1);
            QCOMPARE(c.horizontalScrollOf(pane).widget()->geometry().bottom(), box->height() - 1);
            QCOMPARE(c.horizontalScrollOf(pane).widget()->geometry().right() + 1,
                     c.verticalScrollOf(pane).widget()->geometry().left());
        }
    }

    // The preview options frame is whole inside its panel after every layout.
    void previewFrameKeepsItsBottomEdge()
    {
        Fixture f;
        MainControls& c = f.c();
        for (const double height : {7455.0, 6000.0, 9000.0}) {
            f.form->layoutWorkspace(0, 300, 11880, height, true);
            const QRect frame = c.previewFrame.widget()->geometry();
            QVERIFY(frame.bottom() < c.previewPanel.widget()->height());
            QCOMPARE(c.previewFrame.Top() + c.previewFrame.Height(), c.previewPanel.Height() - 30);
        }
    }

    // Every group frame of a side panel stands as far from the window's right edge as
    // from the tab strip on its left, whatever the window's width.
    void framesKeepTheSameGapOnBothSides_data()
    {
        QTest::addColumn<double>("width");
        for (const double width : {11880.0, 12000.0, 15000.0, 22500.0})
            QTest::addRow("%g", width) << width;
    }
    void framesKeepTheSameGapOnBothSides()
    {
        QFETCH(double, width);
        Fixture f;
        MainControls& c = f.c();
        f.form->resize(int(width / forms::kTwipsPerPixel), f.form->height());
        // Twice, so that the frames see the side panel as this pass leaves it.
        f.form->layoutWorkspace(0, 300, width, 7455, true);
        f.form->layoutWorkspace(0, 300, width, 7455, true);
        const int tabsRight = rectIn(c.tabs.widget(), f.form.get()).right();
        for (forms::Shape* frame : {&c.selectionFrame, &c.verticalFrame, &c.horizontalFrame, &c.methodFrame,
                                    &c.outputSizeFrame, &c.previewFrame}) {
            const QRect place = rectIn(frame->widget(), f.form.get());
            const int fromTabs = place.left() - tabsRight - 1;
            const int toEdge = int(width / forms::kTwipsPerPixel) - place.right() - 1;
            QVERIFY2(fromTabs == toEdge && fromTabs > 0,
                     qPrintable(QStringLiteral("%1: %2 px on the left, %3 on the right")
                                    .arg(frame->widget()->objectName())
                                    .arg(fromTabs)
                                    .arg(toEdge)));
        }
    }

    // The frame round "Method:" has no caption: its controls keep the margin the "Selection
    // Mode" frame keeps below its own at the top and the bottom too, and their right edge
    // as far from the frame's right line as their left from its left line; the frame
    // stands clear of the one above as a caption does, and the frame below keeps the gap
    // that captioned frames keep. Each control is wide enough for its text, with the
    // shipped skin's paddings and without.
    void methodFrameKeepsTheGroupsMargins_data()
    {
        QTest::addColumn<Skin>("skin");
        QTest::newRow("plain") << Skin::None;
        QTest::newRow("skin") << Skin::Shipped;
    }
    void methodFrameKeepsTheGroupsMargins()
    {
        QFETCH(Skin, skin);
        QTemporaryDir dir;
        Fixture f(programFolder(dir, skin));
        f.form->show();
        QCoreApplication::processEvents();
        MainControls& c = f.c();
        const auto bottom = [](const forms::Control& control) { return control.Top() + control.Height(); };
        const double selectionMargin = bottom(c.selectionFrame) - bottom(c.selectAll);
        QCOMPARE(c.method.Top() - c.methodFrame.Top(), selectionMargin);
        QCOMPARE(bottom(c.methodFrame) - std::max(bottom(c.fitToPattern), bottom(c.period)), selectionMargin);
        const double captionedGap = c.horizontalFrame.Top() - bottom(c.verticalFrame);
        const double clearOfCaption = c.horizontalCaption.Top() - bottom(c.verticalFrame);
        const double gapAbove = c.methodFrame.Top() - bottom(c.horizontalFrame);
        QVERIFY(clearOfCaption <= gapAbove && gapAbove < captionedGap);
        QCOMPARE(c.outputSizeFrame.Top() - bottom(c.methodFrame), captionedGap);
        QCOMPARE(c.methodFrame.Left(), c.selectionFrame.Left());
        QCOMPARE(c.methodFrame.Width(), c.selectionFrame.Width());

        const QRect frame = c.methodFrame.widget()->geometry();
        int leftmost = frame.right(), rightmost = frame.left();
        for (QWidget* control : {c.methodCaption.widget(), static_cast<QWidget*>(c.method.get()),
                                 static_cast<QWidget*>(c.evenLight.get()), static_cast<QWidget*>(c.lightRadius.get()),
                                 c.lightRadiusCaption.widget(), static_cast<QWidget*>(c.fitToPattern.get()),
                                 static_cast<QWidget*>(c.period.get())}) {
            leftmost = std::min(leftmost, control->geometry().left());
            rightmost = std::max(rightmost, control->geometry().right());
        }
        QVERIFY2(frame.right() - rightmost >= leftmost - frame.left(),
                 qPrintable(QStringLiteral("%1 px on the left, %2 on the right")
                                .arg(leftmost - frame.left())
                                .arg(frame.right() - rightmost)));
        QVERIFY(c.evenLight->width() >= c.evenLight->sizeHint().width());
        QVERIFY(c.fitToPattern->width() >= c.fitToPattern->sizeHint().width());
        QVERIFY(c.period->width() >= c.period->fontMetrics().horizontalAdvance(QStringLiteral("none \u00d7 none")));
        for (int i = 0; i < c.method->count(); ++i)
            QVERIFY(c.method->width() >= c.method->fontMetrics().horizontalAdvance(c.method->itemText(i)) + 30);
    }

    // Each control of the settings column, but the captions that lie on their frame's
    // top line and "Create Texture" below the groups, lies wholly inside a group frame.
    void settingsControlsLieInsideAFrame()
    {
        Fixture f;
        f.form->show();
        QCoreApplication::processEvents();
        MainControls& c = f.c();
        QWidget* panel = c.settingsPanel.widget();
        std::vector<QRect> frames;
        for (const forms::Shape* frame :
             {&c.selectionFrame, &c.verticalFrame, &c.horizontalFrame, &c.methodFrame, &c.outputSizeFrame})
            frames.push_back(frame->widget()->geometry());
        const std::set<const QWidget*> outside{c.selectionCaption.widget(), c.verticalCaption.widget(),
                                               c.horizontalCaption.widget(), c.outputSizeCaption.widget(),
                                               c.createTexture.get()};
        const std::set<const QWidget*> groups{c.verticalGroup.widget(), c.horizontalGroup.widget()};
        std::vector<QWidget*> controls;
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (groups.count(child))
                for (QWidget* inGroup : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    controls.push_back(inGroup);
            else if (!qobject_cast<ShapeWidget*>(child) && !outside.count(child))
                controls.push_back(child);
        }
        QVERIFY(controls.size() >= 20);
        for (QWidget* control : controls) {
            const QRect place = rectIn(control, panel);
            const bool inside = std::any_of(frames.begin(), frames.end(), [&place](const QRect& frame) {
                return frame.left() < place.left() && place.right() < frame.right() && frame.top() < place.top() &&
                       place.bottom() < frame.bottom();
            });
            QVERIFY2(inside, qPrintable(control->objectName()));
        }
    }

    // The percentage reads on the fill and beside it, under the styles a desktop may lend.
    // The text's pixels are those that change when the text is hidden; on the fill and
    // beside it the text has some strokes far from the background in lightness.
    void progressTextReadsOnItsBar_data()
    {
        QTest::addColumn<Skin>("skin");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("percent");
        const std::pair<Skin, const char*> skins[] = {
            {Skin::None, "plain"}, {Skin::Shipped, "skin"}, {Skin::ChunkStyled, "skin with a styled fill"}};
        for (const auto& [skin, name] : skins)
            for (const char* style : {"Fusion", "Windows"})
                for (const int percent : {45, 70})
                    QTest::addRow("%s, %s, %d %%", name, style, percent) << skin << QString::fromLatin1(style) << percent;
    }
    void progressTextReadsOnItsBar()
    {
        QFETCH(Skin, skin);
        QFETCH(QString, style);
        QFETCH(int, percent);
        QTemporaryDir dir;
        Fixture f(programFolder(dir, skin));
        std::unique_ptr<QStyle> lent(QStyleFactory::create(style));
        auto* bar = f.form->findChild<QProgressBar*>(QStringLiteral("Progress"));
        bar->setStyle(lent.get());
        f.form->show();
        f.c().statusBar.ShowProgress(percent);
        QCoreApplication::processEvents();
        const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bar->setTextVisible(false);
        const QImage plain = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bar->setStyle(nullptr);
        const QRgb fill = bar->palette().color(QPalette::Highlight).rgb();
        int strongest[2] = {-1, -1}; // beside the fill and on it; -1 where no text lies
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb text = shown.pixel(x, y), ground = plain.pixel(x, y);
                if (text == ground)
                    continue;
                int& strongestHere = strongest[near(ground, fill) ? 1 : 0];
                strongestHere = std::max(strongestHere, std::abs(luma(text) - luma(ground)));
            }
        QVERIFY(strongest[0] >= 0 || strongest[1] >= 0);
        for (const int contrast : strongest)
            QVERIFY2(contrast < 0 || contrast >= 100, qPrintable(QString::number(contrast)));
    }

    // A slider with the focus shows it plainly with the skin: its handle changes in many
    // pixels, and strongly, not in a faint line only.
    void focusedSliderShowsItPlainly()
    {
        QTemporaryDir dir;
        Fixture f(programFolder(dir, Skin::Shipped));
        QVERIFY(f.showActive());
        QSlider* slider = f.c().verticalStrength.get();
        f.c().selectAll->setFocus();
        QCoreApplication::processEvents();
        const QImage plain = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
        slider->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage focused = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(focused.size(), plain.size());
        int strongly = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                strongly += std::abs(luma(focused.pixel(x, y)) - luma(plain.pixel(x, y))) >= 40;
        QVERIFY2(strongly >= 100, qPrintable(QString::number(strongly)));
    }

    // Eight digits show whole in the output width and height fields: the text does not
    // scroll when the cursor goes from its start to its end.
    void sizeFieldsShowEightDigits_data()
    {
        QTest::addColumn<Skin>("skin");
        QTest::newRow("skin") << Skin::Shipped;
        QTest::newRow("plain") << Skin::None;
    }
    void sizeFieldsShowEightDigits()
    {
        QFETCH(Skin, skin);
        QTemporaryDir dir;
        Fixture f(programFolder(dir, skin));
        f.form->show();
        f.c().resize->setCheckState(Qt::Checked);
        for (QLineEdit* field : {f.c().outputWidth.get(), f.c().outputHeight.get()}) {
            field->setText(QStringLiteral("88888888"));
            field->setCursorPosition(0);
            const QImage start = field->grab().toImage();
            field->setCursorPosition(8);
            const QImage end = field->grab().toImage();
            QVERIFY2(start == end, qPrintable(field->objectName()));
        }
    }

    // The save dialog over the skinned window: each column of its file list is as wide
    // as what it shows and the last one reaches the list's right edge, so nothing is cut
    // off beside empty room; the proposed name starts at the left of its field.
    void fileDialogFitsItsColumnsAndStartsTheNameLeft()
    {
        QTemporaryDir dir;
        Fixture f(programFolder(dir, Skin::Shipped));
        f.form->show();
        QTemporaryDir folder;
        for (const auto& [name, bytes] : {std::pair{"methods-original-2x2.png", 40000}, {"tab-preview-endless.png", 235000},
                                          {"wall.png", 123}}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(bytes, 'x'));
        }
        {
            // An earlier dialog's narrow columns, which Qt keeps in its settings and
            // gives the next dialog.
            QFileDialog earlier(f.form.get());
            auto* view = earlier.findChild<QTreeView*>();
            QVERIFY(view);
            for (int column = 1; column < view->header()->count(); ++column)
                view->setColumnWidth(column, 20);
        }
        QFileDialog dialog(f.form.get());
        SetUpFileDialog(dialog,
                        {FileDialogRequest::Kind::Save, {QStringLiteral("PNG image (*.png)")}, folder.path(),
                         QStringLiteral("stone"), QStringLiteral("png"), true},
                        {});
        dialog.resize(620, 420);
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>();
        QVERIFY(view);
        QHeaderView* header = view->header();
        const int last = header->count() - 1;
        QVERIFY(last >= 2);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
        const QAbstractItemView* list = view; // where the width a column needs is public
        const auto fitted = [&] {
            for (int column = 0; column < last; ++column)
                if (view->columnWidth(column) < list->sizeHintForColumn(column))
                    return false;
            return true;
        };
        QTRY_VERIFY(fitted());
        QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), view->viewport()->width());
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("stone"));
        QVERIFY(name->alignment() & Qt::AlignLeft);
    }

    void menusAndDialogsUseTheWindowsTypeface()
    {
        Fixture f;
        const QFont window = f.form->font();
        QCOMPARE(QApplication::font().family(), window.family());
        QCOMPARE(QApplication::font().pointSizeF(), window.pointSizeF());
        QMenu* file = f.form->commandBars().menuBar()->actions().front()->menu();
        QCOMPARE(file->font().family(), window.family());
        QCOMPARE(file->font().pointSizeF(), window.pointSizeF());
    }

    // After a run from the "Input" tab brings "Output" forward, the focus is still on
    // "Create Texture", not on the tab strip.
    void focusStaysOnCreateTexture()
    {
        Fixture f;
        QVERIFY(f.showActive());
        f.openPicture(picture(64, 48));
        QPushButton* create = f.c().createTexture.get();
        create->setFocus(Qt::TabFocusReason);
        QTest::keyClick(create, Qt::Key_Space);
        QTRY_COMPARE(f.c().tabs.selectedIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), create);
    }
};

QTEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
