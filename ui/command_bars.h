#pragma once
// CommandBars: the main window's menu bar and keyboard accelerators, built from the
// stored layout (command_bar.json, compiled into the program) rather than by code.
// Choosing a menu item or pressing an accelerator emits Execute with the command, and
// for a Save the format it writes; what a command does is the window's business. Every
// command stays enabled. The bar lies along the top of the window; the rest of the
// window is its free client area, reported in twips.
#include "imageio/picture_formats.h"

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace tess {

// The edges of the free client area, in twips.
struct ClientRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CommandBars : public QObject {
    Q_OBJECT
public:
    // The commands, by their ids in the stored layout (the menus have ids of their own,
    // and run nothing).
    enum class Command {
        FileMenu = 1020,
        Open = 1021,
        AddMap = 1025,
        PasteFromClipboard = 1022,
        CopyTextureToClipboard = 1023,
        SaveTexture = 1024, // one menu entry per format
        Quit = 1031,
        HelpMenu = 1033,
        ShowContents = 1034,
        ShowAbout = 1035,
    };
    Q_ENUM(Command)

    explicit CommandBars(QWidget* window);

    // Creates the bars from the stored layout; false, with the reason in the log and
    // the bars as they were, when the layout cannot be read. Emits ResizeClient, since
    // the free area shrinks.
    bool loadLayout();
    // Left, top, right and bottom (in twips) of the window area the bars leave free.
    ClientRect GetClientRect() const;
    // Lays the bar along the window's top edge; called when the window changes size.
    void dock();

    QMenuBar* menuBar() const { return bar_; }
    // The menu entry of a command; a Save's is the one of its format.
    QAction* action(Command command, const SaveFormat* format = nullptr) const;
    static QString description(const QString& caption);
    // What a save format keeps of a texture, as its menu entry's tooltip says.
    static QString keepsText(Keeps keeps);

signals:
    // `format`: the one a Save writes; null for every other command.
    void Execute(tess::CommandBars::Command command, const tess::SaveFormat* format = nullptr);
    void ResizeClient();

private:
    struct Entry {
        QAction* action;
        Command command;
        const SaveFormat* format;
    };
    void addEntry(QAction* action, Command command, const SaveFormat* format, const QString& name,
                  const QString& caption);

    QWidget* window_;
    QMenuBar* bar_ = nullptr;
    std::vector<Entry> entries_;
};

using Command = CommandBars::Command;

} // namespace tess
