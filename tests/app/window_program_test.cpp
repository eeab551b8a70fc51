// The built window program run as a process where no window opens: its answers to the
// command line, and its exit when there is no display, each told on its own stream with
// its own exit status, never Qt's abort.
#include "app/window_arguments.h"
#include "common/licence.h"

#include <QProcess>
#include <QTest>

namespace {

// An X display number nothing listens on; Xvfb in the real-window test takes 91 to 159.
QString unusedDisplay()
{
    for (int number = 4100; number < 4200; ++number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    return {};
}

} // namespace

class WindowProgramTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment"); // NAME=VALUE, over one without a display
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");             // standard output, whole
        QTest::addColumn<QStringList>("err");         // lines standard error holds, in order

        const QString tryHelp = QStringLiteral("Try 'tessellary --help'.");
        const QString needsOne =
            QStringLiteral("The window needs a display; tessellary-cli makes the same textures without one.");
        const QString noneSet = QStringLiteral("tessellary: no display: neither DISPLAY nor WAYLAND_DISPLAY is set.");

        const QString version =
            QStringLiteral("tessellary " TESSELLARY_VERSION "\n%1\n").arg(QString::fromUtf8(tess::kLicenceNotice));
        for (const char* option : {"--version", "-v"})
            QTest::newRow(option) << QStringList{QString::fromLatin1(option)} << QStringList{} << 0 << version
                                  << QStringList{};
        // Answered wherever it stands among the options.
        const QString help = QString::fromStdString(tess::WindowHelp());
        for (const char* option : {"--help", "-h"})
            QTest::newRow(option) << QStringList{"-platform", "offscreen", "a.jpg", QString::fromLatin1(option)}
                                  << QStringList{} << 0 << help << QStringList{};
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QStringList{} << 2 << QString()
                                        << QStringList{"tessellary: unknown option '--bogus'", tryHelp};
        QTest::newRow("unknown option after a picture")
            << QStringList{"a.jpg", "-x"} << QStringList{} << 2 << QString()
            << QStringList{"tessellary: unknown option '-x'", tryHelp};
        QTest::newRow("missing argument")
            << QStringList{"-platform"} << QStringList{} << 2 << QString()
            << QStringList{"tessellary: option '-platform' needs an argument: -platform NAME[:OPTIONS]", tryHelp};
        // The command line is judged before any display is tried, even one that would open.
        QTest::newRow("unknown option on a working platform")
            << QStringList{"-platform", "offscreen", "--bogus"} << QStringList{} << 2 << QString()
            << QStringList{"tessellary: unknown option '--bogus'", tryHelp};
        QTest::newRow("help after --") << QStringList{"--", "--help"} << QStringList{} << 1 << QString()
                                       << QStringList{noneSet, needsOne};
        QTest::newRow("no display") << QStringList{} << QStringList{} << 1 << QString()
                                    << QStringList{noneSet, needsOne};
        QTest::newRow("several pictures, no display")
            << QStringList{"a.jpg", "b c.png", "d.tif"} << QStringList{} << 1 << QString()
            << QStringList{"tessellary: only the first picture, 'a.jpg', opens; left unopened: 'b c.png', 'd.tif'",
                           noneSet, needsOne};
        const QString display = unusedDisplay();
        QTest::newRow("display that cannot be reached")
            << QStringList{} << QStringList{"DISPLAY=" + display} << 1 << QString()
            << QStringList{"tessellary: no display: Qt could not start the window on its default platform "
                           "(DISPLAY is '" + display + "', WAYLAND_DISPLAY is not set).",
                           needsOne};
        QTest::newRow("platform that cannot start")
            << QStringList{"-platform", "bogus"} << QStringList{} << 1 << QString()
            << QStringList{"tessellary: no display: Qt could not start the window on the platform 'bogus' "
                           "(DISPLAY is not set, WAYLAND_DISPLAY is not set).",
                           needsOne};
    }
    void answersWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QStringList, err);
        QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            system.remove(QString::fromLatin1(name));
        for (const QString& setting : environment)
            system.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        QProcess process;
        process.setProcessEnvironment(system);
        process.start(QStringLiteral(TESSELLARY), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString standardOutput = QString::fromUtf8(process.readAllStandardOutput());
        const QString standardError = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit); // not Qt's abort
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(standardOutput, out);
        // Qt's own notes on the way (the plugin it could not load) may come before ours.
        const QStringList errLines = standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(errLines.size() >= err.size(), qPrintable(standardError));
        QCOMPARE(errLines.mid(errLines.size() - err.size()), err);
    }
};

QTEST_GUILESS_MAIN(WindowProgramTest)
#include "window_program_test.moc"
