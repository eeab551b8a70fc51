// The settings' table (engine/texture_rules.h) against its three readers: the window's
// controls under real keys, the command line's parser and help, and the engine's checks.
#include "form_fixture.h"

#include "cli/cli_options.h"
#include "engine/blend_edges.h"
#include "engine/engine_error.h"
#include "engine/texture_rules.h"
#include "engine/texture_run.h"

#include <QTest>

using namespace tess;
using namespace tess::test;

namespace {

// One number a user sets: its rule, the window's field and slider (none for a size),
// and how the command line is given a value for it.
struct Control {
    const char* name;
    Setting setting;
    QLineEdit* (*field)(MainControls&);
    QSlider* (*slider)(MainControls&);
    QStringList (*option)(std::int32_t value);
    std::int32_t (*parsed)(const CliOptions&);
};

const Control kControls[] = {
    {"vertical strength", Setting::Strength, [](MainControls& c) { return c.verticalStrengthText.get(); },
     [](MainControls& c) { return c.verticalStrength.get(); },
     [](std::int32_t v) { return QStringList{QStringLiteral("--vertical"), QStringLiteral("top:%1").arg(v)}; },
     [](const CliOptions& o) { return o.settings.verticalStrength; }},
    {"horizontal strength", Setting::Strength, [](MainControls& c) { return c.horizontalStrengthText.get(); },
     [](MainControls& c) { return c.horizontalStrength.get(); },
     [](std::int32_t v) { return QStringList{QStringLiteral("--horizontal"), QStringLiteral("left:%1").arg(v)}; },
     [](const CliOptions& o) { return o.settings.horizontalStrength; }},
    {"output width", Setting::OutputSide, [](MainControls& c) { return c.outputWidth.get(); }, nullptr,
     [](std::int32_t v) { return QStringList{QStringLiteral("--resize"), QStringLiteral("%1x100").arg(v)}; },
     [](const CliOptions& o) { return o.settings.outputWidth; }},
    {"output height", Setting::OutputSide, [](MainControls& c) { return c.outputHeight.get(); }, nullptr,
     [](std::int32_t v) { return QStringList{QStringLiteral("--resize"), QStringLiteral("100x%1").arg(v)}; },
     [](const CliOptions& o) { return o.settings.outputHeight; }},
    // Its field takes the focus once "Even out light" is ticked.
    {"light radius", Setting::LightRadius,
     [](MainControls& c) {
         c.evenLight->setChecked(true);
         return c.lightRadius.get();
     },
     nullptr, [](std::int32_t v) { return QStringList{QStringLiteral("--equalize=%1").arg(v)}; },
     [](const CliOptions& o) { return o.settings.lightRadius; }},
};

void addControlRows()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kControls)); ++row)
        QTest::newRow(kControls[row].name) << row;
}

ParsedCommandLine parse(const QStringList& options)
{
    return ParseArguments(QStringList{QStringLiteral("in.png"), QStringLiteral("-o"), QStringLiteral("out.png")} +
                          options);
}

bool strengthsAccepted(std::int32_t vertical, std::int32_t horizontal)
{
    try {
        CheckBlendArguments(vertical, horizontal, InstructionSet::Portable);
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

} // namespace

class SettingsTableTest : public QObject {
    Q_OBJECT

private slots:
    void tableIsInItsOrder()
    {
        for (int i = 0; i < int(std::size(kSettingRules)); ++i) {
            QCOMPARE(int(kSettingRules[i].setting), i);
            QVERIFY(kSettingRules[i].smallest <= kSettingRules[i].start);
            QVERIFY(kSettingRules[i].start <= kSettingRules[i].largest);
        }
        QCOMPARE(TextureSettings{}.verticalStrength, kStrengthRule.start);
        QCOMPARE(TextureSettings{}.horizontalStrength, kStrengthRule.start);
    }

    // The edges and the method start as TextureSettings{} says, in the window as on the
    // command line.
    void windowStartsAsTheCommandLine()
    {
        Fixture f;
        const TextureSettings start = parse({}).options.settings;
        QCOMPARE(f.c().topEdge->isChecked(), start.verticalEdge == VerticalEdge::Top);
        QCOMPARE(f.c().bottomEdge->isChecked(), start.verticalEdge == VerticalEdge::Bottom);
        QCOMPARE(f.c().leftEdge->isChecked(), start.horizontalEdge == HorizontalEdge::Left);
        QCOMPARE(f.c().rightEdge->isChecked(), start.horizontalEdge == HorizontalEdge::Right);
        QCOMPARE(TextureMethod(f.c().method->currentData().toInt()), start.method);
        QCOMPARE(f.c().resize->checkState() == Qt::Checked, start.resize);
        QCOMPARE(f.c().evenLight->isChecked(), start.evenLight);
    }

    // The window starts at the table's value, its slider spans the table's range and
    // no further under the keys that pull it to an end, and typing past an end gives
    // that end once the field is left.
    void windowControls_data() { addControlRows(); }
    void windowControls()
    {
        QFETCH(int, row);
        const Control& control = kControls[row];
        const SettingRule& rule = RuleOf(control.setting);
        Fixture f;
        QVERIFY(f.showActive());
        QLineEdit* field = control.field(f.c());
        QCOMPARE(field->text(), QString::number(rule.start));
        if (control.slider) {
            QSlider* slider = control.slider(f.c());
            QCOMPARE(slider->value(), rule.start);
            QCOMPARE(slider->minimum(), rule.smallest);
            QCOMPARE(slider->maximum(), rule.largest);
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Home);
            QCOMPARE(slider->value(), rule.smallest);
            QCOMPARE(field->text(), QString::number(rule.smallest));
            QTest::keyClick(slider, Qt::Key_PageDown);
            QCOMPARE(slider->value(), rule.smallest); // 0 is out of reach
            QTest::keyClick(slider, Qt::Key_End);
            QCOMPARE(slider->value(), rule.largest);
            QCOMPARE(field->text(), QString::number(rule.largest));
        }
        for (const std::int64_t typed : {std::int64_t(rule.smallest) - 1, std::int64_t(rule.largest) + 1}) {
            if (typed > std::numeric_limits<std::int32_t>::max())
                continue; // a side has no largest to type past
            field->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents(); // the field's text is selected, as after a click
            QTest::keyClicks(field, QString::number(typed));
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(field->text(), QString::number(typed < rule.smallest ? rule.smallest : rule.largest));
            if (control.slider)
                QCOMPARE(control.slider(f.c())->value(), typed < rule.smallest ? rule.smallest : rule.largest);
        }
    }

    // The command line starts where the window does, takes each end of the range and
    // refuses one past it.
    void commandLine_data() { addControlRows(); }
    void commandLine()
    {
        QFETCH(int, row);
        const Control& control = kControls[row];
        const SettingRule& rule = RuleOf(control.setting);
        QVERIFY(parse({}).options.settings == TextureSettings{});
        for (const std::int32_t end : {rule.smallest, rule.largest}) {
            const ParsedCommandLine parsed = parse(control.option(end));
            QCOMPARE(parsed.action, CliAction::Run);
            QCOMPARE(control.parsed(parsed.options), end);
        }
        for (const std::int64_t past : {std::int64_t(rule.smallest) - 1, std::int64_t(rule.largest) + 1})
            if (past <= std::numeric_limits<std::int32_t>::max()) // a side has no largest to pass
                QCOMPARE(parse(control.option(std::int32_t(past))).action, CliAction::Usage);
    }

    void commandLineHelp()
    {
        const QString help = HelpText();
        const QString range = QStringLiteral("%1 in %2, %3 to %4")
                                  .arg(QLatin1String(kStrengthRule.help), QLatin1String(kStrengthRule.unit))
                                  .arg(kStrengthRule.smallest)
                                  .arg(kStrengthRule.largest);
        QVERIFY(help.contains(QStringLiteral("top or bottom, ") + range));
        QVERIFY(help.contains(QStringLiteral("left or right, ") + range));
        QVERIFY(help.contains(QStringLiteral("(default: bottom:%1)").arg(kStrengthRule.start)));
        QVERIFY(help.contains(QStringLiteral("(default: right:%1)").arg(kStrengthRule.start)));
        QVERIFY(parse({QStringLiteral("--resize"), QStringLiteral("3x3")})
                    .error.contains(QStringLiteral("%1 at least %2")
                                        .arg(QLatin1String(kOutputSideRule.help))
                                        .arg(kOutputSideRule.smallest)));
    }

    // The run takes every strength of the range (and 0, a band of nothing) and refuses
    // one past its largest; the window's corrections land on the range's ends.
    void engineChecks()
    {
        for (const std::int32_t strength : {0, kStrengthRule.smallest, kStrengthRule.start, kStrengthRule.largest}) {
            QVERIFY(strengthsAccepted(strength, kStrengthRule.start));
            QVERIFY(strengthsAccepted(kStrengthRule.start, strength));
        }
        QVERIFY(!strengthsAccepted(kStrengthRule.largest + 1, kStrengthRule.start));
        QVERIFY(!strengthsAccepted(kStrengthRule.start, kStrengthRule.largest + 1));
        QVERIFY(!strengthsAccepted(-1, kStrengthRule.start));
        QCOMPARE(CorrectStrength(0), kStrengthRule.smallest);
        QCOMPARE(CorrectStrength(kStrengthRule.largest + 1), kStrengthRule.largest);
        QCOMPARE(CorrectOutputSide(kOutputSideRule.smallest - 1), kOutputSideRule.smallest);
        QCOMPARE(CorrectOutputSide(kOutputSideRule.largest), kOutputSideRule.largest);
        QCOMPARE(CorrectLightRadius(kLightRadiusRule.smallest - 1), kLightRadiusRule.smallest);
        QCOMPARE(CorrectLightRadius(kLightRadiusRule.largest + 1), kLightRadiusRule.largest);
    }
};

QTEST_MAIN(SettingsTableTest)
#include "settings_table_test.moc"
