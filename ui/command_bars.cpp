/*
 * Builds the window's menu bar from a JSON layout in the resources and turns menu choices and
 * accelerator keys into the same Execute signal. loadLayout() creates the menus and registers
 * their actions through addEntry() in a table that action() later searches. dock() places the bar
 * and announces the change, after which GetClientRect() gives listeners the new top of the client
 * area.
 */
#include "ui/command_bars.h"

#include "ui/forms/control.h"
#include "ui/forms/refusal.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <utility>

namespace tess {

CommandBars::CommandBars(QWidget* window) : QObject(window), window_(window) {}

// What a save format keeps of a texture, for its menu entry's tooltip.
QString CommandBars::keepsText(Keeps keeps)
{
    static constexpr std::pair<Keeps, const char*> kTexts[] = {
        {Keeps::FloatAndAlpha, "keeps floating-point samples and transparency"},
        {Keeps::DepthAndAlpha, "keeps 16 bits and transparency"},
        {Keeps::AlphaOnly, "keeps transparency, at 8 bits"},
        {Keeps::Neither, "8 bits, transparency over white"},
    };
    for (const auto& [kept, text] : kTexts)
        if (kept == keeps)
            return QLatin1String(text);
    // A value without a row in the table gives an empty text, so the tooltip would end after its
    // colon.
    return {};
}

QString CommandBars::description(const QString& caption)
{
    // remove() edits in place, so it works on a copy: "&Open" becomes "Open".
    QString plain = caption;
    return plain.remove(QLatin1Char('&'));
}

bool CommandBars::loadLayout()
{
    QFile file(QStringLiteral(":/ui/command_bar.json"));
    if (!file.open(QIODevice::ReadOnly))
        return forms::Refuse("menu layout", file.errorString());
    // Malformed JSON gives an empty object here, so it is refused below for having no menus. Both
    // refusals come before the old bar is deleted, which leaves the present menus working.
    const QJsonObject layout = QJsonDocument::fromJson(file.readAll()).object();
    if (!layout.contains(QStringLiteral("menus")))
        return forms::Refuse("menu layout", QStringLiteral("no menus in it"));

    // The menus, their actions and the accelerators are children of the bar and go with it. The
    // table holds plain pointers to those actions, so it must be emptied too.
    delete bar_;
    bar_ = new QMenuBar(window_);
    bar_->setObjectName(QStringLiteral("CommandBars1"));
    entries_.clear();
    const auto commandOf = [](const QJsonObject& entry) { return Command(entry[QStringLiteral("id")].toInt()); };
    for (const QJsonValue menuValue : layout[QStringLiteral("menus")].toArray()) {
        const QJsonObject menuEntry = menuValue.toObject();
        const QString menuCaption = menuEntry[QStringLiteral("caption")].toString();
        QMenu* menu = bar_->addMenu(menuCaption);
        addEntry(menu->menuAction(), commandOf(menuEntry), nullptr, menuEntry[QStringLiteral("name")].toString(),
                 menuCaption);
        for (const QJsonValue itemValue : menuEntry[QStringLiteral("items")].toArray()) {
            const QJsonObject item = itemValue.toObject();
            if (item[QStringLiteral("separatorAbove")].toBool())
                menu->addSeparator();
            // One such item becomes a menu entry for each save format. They share a command and
            // differ only in the format pointer, which the table and the signal connection keep,
            // so the formats must outlive the bar.
            if (item[QStringLiteral("saveFormats")].toBool()) {
                for (const SaveFormat& format : SaveFormats()) {
                    const QString caption = QLatin1String(format.caption);
                    QAction* action = menu->addAction(caption);
                    addEntry(action, commandOf(item), &format,
                             QStringLiteral("ID_SAVEAS") + QLatin1String(format.code), caption);
                    // Comes after addEntry(), which sets the tooltip to the bare caption.
                    action->setToolTip(description(caption) + QStringLiteral(": ") + keepsText(format.keeps));
                    // QMenu does not show its actions' tooltips by default.
                    menu->setToolTipsVisible(true);
                }
                continue;
            }
            // The text after a tab is shown as the item's shortcut; the keys that run
            // commands are the accelerators below.
            const QString caption = item[QStringLiteral("caption")].toString();
            // The caption stays free of the shortcut text, which would otherwise appear in the
            // status tip.
            QString text = caption;
            if (const QString shortcut = item[QStringLiteral("shortcutText")].toString(); !shortcut.isEmpty())
                text += QLatin1Char('\t') + shortcut;
            addEntry(menu->addAction(text), commandOf(item), nullptr, item[QStringLiteral("name")].toString(), caption);
        }
    }

    for (const QJsonValue value : layout[QStringLiteral("accelerators")].toArray()) {
        const QJsonObject accelerator = value.toObject();
        auto* shortcut = new QShortcut(QKeySequence(accelerator[QStringLiteral("keys")].toString()), bar_);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, command = commandOf(accelerator)] { emit Execute(command); });
    }
    // A child created after its window is already visible stays hidden until shown.
    bar_->show();
    dock();
    return true;
}

void CommandBars::addEntry(QAction* action, Command command, const SaveFormat* format, const QString& name,
                           const QString& caption)
{
    action->setObjectName(name);
    action->setStatusTip(description(caption));
    action->setToolTip(description(caption));
    connect(action, &QAction::triggered, this, [this, command, format] { emit Execute(command, format); });
    entries_.push_back({action, command, format});
}

// Formats are compared by address, and the first match in layout order wins; null finds entries
// that carry no format.
QAction* CommandBars::action(Command command, const SaveFormat* format) const
{
    for (const Entry& entry : entries_)
        if (entry.command == command && entry.format == format)
            return entry.action;
    return nullptr;
}

ClientRect CommandBars::GetClientRect() const
{
    const int twips = int(forms::kTwipsPerPixel);
    return {0, (bar_ ? bar_->height() : 0) * twips, window_->width() * twips, window_->height() * twips};
}

void CommandBars::dock()
{
    // The bar is sized before the signal, so a listener that calls GetClientRect() reads the new
    // height.
    if (bar_)
        bar_->setGeometry(0, 0, window_->width(), bar_->sizeHint().height());
    emit ResizeClient();
}

} // namespace tess
