// The method table (engine/texture_methods.h) against its readers: every row complete,
// its name taken by the command line, its label and tooltip in the window's list in the
// table's order.
#include "form_fixture.h"

#include "cli/cli_options.h"
#include "engine/texture_methods.h"
#include "engine/texture_run.h"

#include <QSet>
#include <QTest>

using namespace tess;
using namespace tess::test;

class MethodTableTest : public QObject {
    Q_OBJECT

private slots:
    void everyRowIsComplete()
    {
        QVERIFY(!TextureMethods().empty());
        QSet<QString> names, labels;
        for (std::size_t i = 0; i < TextureMethods().size(); ++i) {
            const MethodRow& row = TextureMethods()[i];
            QCOMPARE(std::size_t(row.id), i);
            QCOMPARE(&MethodOf(row.id), &row);
            const QString name = QString::fromLatin1(row.name), label = QString::fromLatin1(row.label);
            QVERIFY2(!name.isEmpty() && name == name.toLower() && !name.contains(QLatin1Char(' ')), row.name);
            QVERIFY2(!label.isEmpty() && !QString::fromLatin1(row.tip).isEmpty(), row.name);
            QVERIFY(row.scratchBytes && row.apply);
            names << name;
            labels << label;
        }
        QCOMPARE(std::size_t(names.size()), TextureMethods().size());
        QCOMPARE(std::size_t(labels.size()), TextureMethods().size());
        // The start setting is the first row.
        QCOMPARE(TextureSettings{}.method, TextureMethods()[0].id);
    }

    void everyNameParsesOnTheCommandLine_data()
    {
        QTest::addColumn<int>("row");
        for (const MethodRow& row : TextureMethods())
            QTest::newRow(row.name) << int(row.id);
    }

    void everyNameParsesOnTheCommandLine()
    {
        QFETCH(int, row);
        const MethodRow& method = TextureMethods()[row];
        const QString name = QString::fromLatin1(method.name);
        for (const QString& given : {name, name.toUpper()}) {
            const ParsedCommandLine parsed = ParseArguments(
                {QStringLiteral("in.png"), QStringLiteral("-o"), QStringLiteral("out.png"), QStringLiteral("--method"),
                 given});
            QCOMPARE(parsed.action, CliAction::Run);
            QCOMPARE(parsed.options.settings.method, method.id);
        }
        // The help names it with its description.
        QVERIFY(HelpText().contains(name + QStringLiteral(": ")));
    }

    void everyLabelIsInTheWindowsListInTableOrder()
    {
        Fixture f;
        const QComboBox& list = *f.c().method.get();
        QCOMPARE(std::size_t(list.count()), TextureMethods().size());
        for (const MethodRow& row : TextureMethods()) {
            const int i = int(row.id);
            QCOMPARE(list.itemText(i), QString::fromLatin1(row.label));
            QCOMPARE(list.itemData(i).toInt(), int(row.id));
            QCOMPARE(list.itemData(i, Qt::ToolTipRole).toString(), QString::fromLatin1(row.tip));
        }
        QCOMPARE(list.currentIndex(), 0);
    }
};

QTEST_MAIN(MethodTableTest)
#include "method_table_test.moc"
