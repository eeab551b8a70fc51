// The settings fields under real typing.
#include "form_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using namespace tess;
using namespace tess::test;

namespace {

enum class Field { Strength0, Strength1, Width, Height };

struct SettingsFixture : Fixture {
    SettingsFixture() { showActive(); }

    QLineEdit* field(Field which)
    {
        switch (which) {
        case Field::Strength0: return c().verticalStrengthText.get();
        case Field::Strength1: return c().horizontalStrengthText.get();
        case Field::Width: return c().outputWidth.get();
        case Field::Height: return c().outputHeight.get();
        }
        return nullptr;
    }
    // Focus as a user gives it: the field's text ends up selected.
    void focus(QLineEdit* target)
    {
        target->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Types keys: characters, or "\b" for Backspace, "<" for Home, "~" for Delete.
    void type(QLineEdit* target, const QString& keys)
    {
        for (const QChar key : keys) {
            if (key == QLatin1Char('\b'))
                QTest::keyClick(target, Qt::Key_Backspace);
            else if (key == QLatin1Char('<'))
                QTest::keyClick(target, Qt::Key_Home);
            else if (key == QLatin1Char('~'))
                QTest::keyClick(target, Qt::Key_Delete);
            else
                QTest::keyClick(target, key.toLatin1());
        }
    }
};

} // namespace

class SettingsFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void typing_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("slider"); // -1: the size fields have none
        QTest::addColumn<QString>("afterLeaving");
        const int s0 = int(Field::Strength0), s1 = int(Field::Strength1), w = int(Field::Width),
                  h = int(Field::Height);
        QTest::newRow("strength cleared") << s0 << "\b" << "1" << 1 << "1";
        QTest::newRow("strength 0") << s0 << "0" << "1" << 1 << "1";
        QTest::newRow("strength 150") << s1 << "150" << "100" << 100 << "100";
        QTest::newRow("strength 40") << s1 << "40" << "40" << 40 << "40";
        QTest::newRow("letters, minus, point dropped") << s0 << "a-.x+ " << "25" << 25 << "25";
        QTest::newRow("Home and Delete still work") << s0 << "<~" << "5" << 5 << "5";
        QTest::newRow("size cleared") << w << "\b" << "0" << -1 << "6";
        QTest::newRow("size 3") << w << "3" << "3" << -1 << "6";
        QTest::newRow("size 5000") << h << "5000" << "5000" << -1 << "5000";
        QTest::newRow("size letters dropped") << h << "1e3" << "13" << -1 << "13";
        QTest::newRow("size eleven digits") << w << "99999999999" << "99999999999" << -1 << "6";
    }
    void typing()
    {
        QFETCH(int, which);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, slider);
        QFETCH(QString, afterLeaving);
        SettingsFixture f;
        QLineEdit* field = f.field(Field(which));
        f.focus(field);
        QCOMPARE(field->selectedText(), field->text()); // select on focus
        f.type(field, keys);
        QCOMPARE(field->text(), text);
        if (slider >= 0)
            QCOMPARE((which == int(Field::Strength0) ? f.c().verticalStrength : f.c().horizontalStrength)->value(), slider);
        f.focus(field == f.c().outputWidth.get() ? f.c().outputHeight.get() : f.c().outputWidth.get());
        QCOMPARE(field->text(), afterLeaving);
    }

    void clearedFieldShowsASelectedCharacter()
    {
        SettingsFixture f;
        f.focus(f.c().outputWidth.get());
        f.type(f.c().outputWidth.get(), QStringLiteral("\b"));
        QCOMPARE(f.c().outputWidth->selectedText(), QStringLiteral("0"));
        f.type(f.c().outputWidth.get(), QStringLiteral("7"));
        QCOMPARE(f.c().outputWidth->text(), QStringLiteral("7")); // the next digit replaced it

        f.focus(f.c().verticalStrengthText.get());
        f.type(f.c().verticalStrengthText.get(), QStringLiteral("\b"));
        QCOMPARE(f.c().verticalStrengthText.get()->selectedText(), QStringLiteral("1"));
        f.type(f.c().verticalStrengthText.get(), QStringLiteral("7"));
        QCOMPARE(f.c().verticalStrengthText.get()->text(), QStringLiteral("7"));
    }

    void strengthFollowsTheThirdDigitAtOnce()
    {
        SettingsFixture f;
        QLineEdit* field = f.c().verticalStrengthText.get();
        QSlider* slider = f.c().verticalStrength.get();
        f.focus(field);
        f.type(field, QStringLiteral("15"));
        QCOMPARE(field->text(), QStringLiteral("15"));
        QCOMPARE(slider->value(), 15);
        f.type(field, QStringLiteral("0"));
        QCOMPARE(field->text(), QStringLiteral("100"));
        QCOMPARE(slider->value(), 100);
    }

    void sliderDrivesItsFieldOnly()
    {
        SettingsFixture f;
        QSlider* slider = f.c().verticalStrength.get();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(slider->value(), 35); // a page is 10
        QCOMPARE(f.c().verticalStrengthText.get()->text(), QStringLiteral("35"));
        slider->setValue(40);
        QCOMPARE(f.c().verticalStrengthText.get()->text(), QStringLiteral("40"));
        QCOMPARE(f.c().horizontalStrengthText.get()->text(), QStringLiteral("25"));
        QCOMPARE(f.c().horizontalStrength.get()->value(), 25);
        QTest::keyClick(slider, Qt::Key_Home); // pulled to its end, which is 1
        QCOMPARE(slider->value(), 1);
        QCOMPARE(f.c().verticalStrengthText.get()->text(), QStringLiteral("1"));
        QCOMPARE(slider->pageStep(), 10);
        QCOMPARE(slider->tickInterval(), 10);
    }

    void valuesPutInByOtherMeans()
    {
        SettingsFixture f;
        QLineEdit* strength = f.c().horizontalStrengthText.get();
        strength->setText(QStringLiteral("99999999999")); // too large counts as 0
        QCOMPARE(strength->text(), QStringLiteral("1"));
        QCOMPARE(f.c().horizontalStrength.get()->value(), 1);
        strength->setText(QStringLiteral("-5")); // the slider cannot take it
        QCOMPARE(strength->text(), QStringLiteral("-5"));
        QCOMPARE(f.c().horizontalStrength.get()->value(), 1);
        strength->setText(QStringLiteral("12.5"));
        QCOMPARE(strength->text(), QStringLiteral("12"));
    }

    // Enter corrects the field first, as leaving it would, then presses "Create Texture".
    void enterInASizeFieldPressesCreateTexture()
    {
        SettingsFixture f;
        QLineEdit* width = f.c().outputWidth.get();
        QString seen;
        QObject::connect(f.c().createTexture.get(), &QPushButton::clicked, [&] { seen = width->text(); });
        f.focus(width);
        f.type(width, QStringLiteral("3"));
        QTest::keyClick(width, Qt::Key_Return);
        QCOMPARE(seen, QStringLiteral("6"));
        QCOMPARE(QApplication::focusWidget(), width);
        QCOMPARE(width->text(), QStringLiteral("6"));

        seen.clear();
        width->selectAll(); // the focus never left it
        f.type(width, QStringLiteral("150"));
        QTest::keyClick(width, Qt::Key_Enter);
        QCOMPARE(seen, QStringLiteral("150"));
    }

    // Enter in a number field makes the texture the button makes after the field is left.
    void enterMakesWhatTheButtonMakes_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QSize>("size");
        QTest::newRow("width 3") << int(Field::Width) << "3" << QSize(6, 256);
        QTest::newRow("width cleared") << int(Field::Width) << "\b" << QSize(6, 256);
        QTest::newRow("height 2") << int(Field::Height) << "2" << QSize(256, 6);
        QTest::newRow("width 40") << int(Field::Width) << "40" << QSize(40, 256);
    }
    void enterMakesWhatTheButtonMakes()
    {
        QFETCH(int, which);
        QFETCH(QString, keys);
        QFETCH(QSize, size);
        for (const bool enter : {true, false}) {
            SettingsFixture f;
            f.openPicture(picture(40, 30));
            QTest::mouseClick(f.c().resize.get(), Qt::LeftButton);
            QLineEdit* field = f.field(Field(which));
            f.focus(field);
            f.type(field, keys);
            if (enter)
                QTest::keyClick(field, Qt::Key_Return);
            else
                QTest::mouseClick(f.c().createTexture.get(), Qt::LeftButton);
            f.settle();
            QCOMPARE(f.texture().size(), size);
            QCOMPARE(f.c().statusBar.PanelText(2).value(), QStringLiteral("Texture created"));
        }
    }

    // A button with the focus is pressed by Enter; any other control leaves Enter to
    // "Create Texture", and the focus stays where it was; Space still presses the focused button.
    void enterAnywherePressesCreateTexture()
    {
        SettingsFixture f;
        int created = 0;
        QObject::connect(f.c().createTexture.get(), &QPushButton::clicked, [&] { ++created; });
        f.openPicture(picture(40, 30));
        f.dragSelection({1, 1}, {2, 2});
        QTest::mouseClick(f.c().selectAll.get(), Qt::LeftButton);
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 40, 30));
        f.dragSelection({1, 1}, {2, 2});
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused, f.c().selectAll.get());
        QTest::keyClick(focused, Qt::Key_Return); // presses "Select All"
        QCOMPARE(created, 0);
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 40, 30));
        QCOMPARE(QApplication::focusWidget(), focused);
        for (QWidget* control : std::initializer_list<QWidget*>{f.c().selectMode.get(), f.c().flashSelection.get(),
                                                                 f.c().verticalStrength.get(), f.c().method.get(),
                                                                 f.c().resize.get()}) {
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Enter);
            QCOMPARE(QApplication::focusWidget(), control);
        }
        QCOMPARE(created, 5);
        f.c().createTexture->setFocus();
        QTest::keyClick(f.c().createTexture.get(), Qt::Key_Return);
        QCOMPARE(created, 6);

        f.dragSelection({1, 1}, {2, 2});
        f.c().selectAll->setFocus();
        QTest::keyClick(f.c().selectAll.get(), Qt::Key_Space);
        QCOMPARE(placeOf(f.c().selectionOutline), QRectF(0, 0, 40, 30));
        QCOMPARE(created, 6);
    }

    // Tab and Shift+Tab leave a number field for the next or previous control, and
    // leaving corrects the field.
    void tabLeavesAField_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("afterLeaving");
        for (const auto& [key, name] : {std::pair{Qt::Key_Tab, "Tab"}, std::pair{Qt::Key_Backtab, "Shift+Tab"}}) {
            const QByteArray suffix = QByteArray(", ") + name;
            QTest::newRow("strength 0" + suffix) << int(Field::Strength0) << int(key) << "40" << "40";
            QTest::newRow("strength 1" + suffix) << int(Field::Strength1) << int(key) << "150" << "100";
            QTest::newRow("width 3" + suffix) << int(Field::Width) << int(key) << "3" << "6";
            QTest::newRow("height cleared" + suffix) << int(Field::Height) << int(key) << "\b" << "6";
        }
    }
    void tabLeavesAField()
    {
        QFETCH(int, which);
        QFETCH(int, key);
        QFETCH(QString, keys);
        QFETCH(QString, afterLeaving);
        SettingsFixture f;
        QLineEdit* field = f.field(Field(which));
        f.focus(field);
        f.type(field, keys);
        QTest::keyClick(field, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(QApplication::focusWidget() != field);
        QCOMPARE(field->text(), afterLeaving);
    }

    // A click toggles "Resize:" between unticked and ticked only; grey is the program's.
    void resizeClickNeverTurnsGrey()
    {
        SettingsFixture f;
        QCheckBox* resize = f.c().resize.get();
        QVERIFY(resize->isTristate());
        QList<Qt::CheckState> seen;
        for (int click = 0; click < 4; ++click) {
            QTest::mouseClick(resize, Qt::LeftButton);
            seen << resize->checkState();
        }
        QCOMPARE(seen, (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));

        resize->setCheckState(Qt::PartiallyChecked); // the program may still show grey
        QCOMPARE(resize->checkState(), Qt::PartiallyChecked);
        QTest::mouseClick(resize, Qt::LeftButton);
        QCOMPARE(resize->checkState(), Qt::Checked);
        resize->setFocus();
        QTest::keyClick(resize, Qt::Key_Space);
        QCOMPARE(resize->checkState(), Qt::Unchecked);
    }

    // In a number field Ctrl+C, Ctrl+X and Ctrl+V act on its text (a paste takes digits
    // only); the window's other command keys still reach the window, and away from the
    // fields Ctrl+C and Ctrl+V act on pictures.
    void editKeysInAFieldActOnItsText_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");           // the field's, after the key
        QTest::addColumn<QString>("clipboardAfter");
        QTest::newRow("copy") << int(Qt::Key_C) << "words" << "256" << "256";
        QTest::newRow("cut") << int(Qt::Key_X) << "words" << "0" << "256";
        QTest::newRow("paste digits") << int(Qt::Key_V) << "1024" << "1024" << "1024";
        QTest::newRow("paste words") << int(Qt::Key_V) << "12 px" << "256" << "12 px";
    }
    void editKeysInAFieldActOnItsText()
    {
        QFETCH(int, key);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QFETCH(QString, clipboardAfter);
        SettingsFixture f;
        QSignalSpy executed(&f.form->commandBars(), &CommandBars::Execute);
        QLineEdit* height = f.c().outputHeight.get();
        QGuiApplication::clipboard()->setText(clipboard);
        f.focus(height);
        QTRY_VERIFY(height->hasSelectedText()); // as the focus leaves it
        QTest::keyClick(height, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(executed.size(), 0);
        QCOMPARE(height->text(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    }

    void commandKeysInAFieldReachTheWindow()
    {
        SettingsFixture f;
        QSignalSpy executed(&f.form->commandBars(), &CommandBars::Execute);
        f.focus(f.c().outputHeight.get());
        QTest::keyClick(f.c().outputHeight.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(executed.size(), 1);
        QCOMPARE(executed[0][0].value<Command>(), Command::Open);
        QCOMPARE(f.c().outputHeight->text(), QStringLiteral("256"));
        f.c().selectAll->setFocus();
        QTest::keyClick(f.c().selectAll.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(executed.size(), 2);
        QCOMPARE(executed[1][0].value<Command>(), Command::PasteFromClipboard);

        // A click on a tab or on a pane takes the focus from the field.
        QTabBar* tabs = f.c().tabs.widget()->findChild<QTabBar*>();
        for (QWidget* clicked : {static_cast<QWidget*>(tabs), f.c().inputPane.widget()}) {
            f.focus(f.c().outputHeight.get());
            QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked == tabs ? tabs->tabRect(0).center() : QPoint(5, 5));
            QCOMPARE(QApplication::focusWidget(), clicked);
            QTest::keyClick(clicked, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(executed.back()[0].value<Command>(), Command::CopyTextureToClipboard);
        }
    }
};

QTEST_MAIN(SettingsFieldsTest)
#include "settings_fields_test.moc"
