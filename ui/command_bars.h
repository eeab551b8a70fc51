#pragma once
// CommandBars: the main window's menu bar and keyboard accelerators, built from the
// stored layout (command_bar.json, compiled into the program) rather than by code.
// Choosing a menu item or pressing an accelerator emits Execute with the command's id;
// what a command does is the window's business. Every command stays enabled. The bar
// lies along the top of the window; the rest of the window is its free client area,
// reported in twips.
#include <QObject>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

namespace tess {

struct SaveFormat;

// The edges of the free client area, in twips.
struct ClientRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CommandBars : public QObject {
    Q_OBJECT
public:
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
    QAction* action(int id) const;
    // The format a Save command writes; null for every other command.
    const SaveFormat* saveFormat(int id) const;
    static QString description(const QString& caption);

signals:
    void Execute(int id);
    void ResizeClient();

private:
    QWidget* window_;
    QMenuBar* bar_ = nullptr;
    int firstSaveId_ = 0;
};

} // namespace tess
