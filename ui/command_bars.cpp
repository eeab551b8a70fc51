/*
 * Turns the JSON layout into a menu bar whose items and shortcuts all end in one signal carrying a
 * command id. loadLayout stores each id as its action's data, where a triggered item and action()
 * read it back; an accelerator captures its id instead. Until loadLayout has succeeded, the
 * lookups by id return null. Size changes go through dock, which fits the bar before it emits
 * ResizeClient, so GetClientRect already reports the new height to whoever listens.
 */
#include "ui/command_bars.h"

#include "ui/forms/control.h"
#include "ui/forms/refusal.h"
#include "imageio/picture_formats.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace tess {

CommandBars::CommandBars(QWidget* window) : QObject(window), window_(window) {}

QString CommandBars::description(const QString& caption)
{
    QString plain = caption;
    return plain.remove(QLatin1Char('&'));
}

bool CommandBars::loadLayout()
{
    QFile file(QStringLiteral(":/ui/command_bar.json"));
    if (!file.open(QIODevice::ReadOnly))
        return forms::Refuse("menu layout", file.errorString());
    // Text that does not parse gives an empty object, so broken JSON is refused by the same check
    // as a layout without menus.
    const QJsonObject layout = QJsonDocument::fromJson(file.readAll()).object();
    if (!layout.contains(QStringLiteral("menus")))
        return forms::Refuse("menu layout", QStringLiteral("no menus in it"));

    // Only a layout that passed the checks replaces the old bar. The shortcuts are children of the
    // bar, so deleting it removes them too and a reload does not leave two sets.
    delete bar_;
    bar_ = new QMenuBar(window_);
    bar_->setObjectName(QStringLiteral("CommandBars1"));
    const auto addEntry = [](QAction* action, const QJsonObject& entry) {
        const QString caption = entry[QStringLiteral("caption")].toString();
        action->setObjectName(entry[QStringLiteral("name")].toString());
        action->setData(entry[QStringLiteral("id")].toInt());
        action->setStatusTip(description(caption));
        action->setToolTip(description(caption));
    };
    for (const QJsonValue menuValue : layout[QStringLiteral("menus")].toArray()) {
        const QJsonObject menuEntry = menuValue.toObject();
        QMenu* menu = bar_->addMenu(menuEntry[QStringLiteral("caption")].toString());
        addEntry(menu->menuAction(), menuEntry);
        for (const QJsonValue itemValue : menuEntry[QStringLiteral("items")].toArray()) {
            const QJsonObject item = itemValue.toObject();
            if (item[QStringLiteral("separatorAbove")].toBool())
                menu->addSeparator();
            // One layout item stands for a whole run of entries, with ids counting up in the order
            // of SaveFormats(): with a firstId of 100, the third format gets 102. saveFormat()
            // relies on that order to get back from id to format.
            if (item[QStringLiteral("saveFormats")].toBool()) {
                firstSaveId_ = item[QStringLiteral("firstId")].toInt();
                for (std::size_t i = 0; i < SaveFormats().size(); ++i) {
                    const SaveFormat& format = SaveFormats()[i];
                    addEntry(menu->addAction(QLatin1String(format.caption)),
                             {{QStringLiteral("id"), firstSaveId_ + int(i)},
                              {QStringLiteral("name"), QStringLiteral("ID_SAVEAS") + QLatin1String(format.code)},
                              {QStringLiteral("caption"), QLatin1String(format.caption)}});
                }
                continue;
            }
            // The text after a tab is shown as the item's shortcut; the keys that run
            // commands are the accelerators below.
            QString text = item[QStringLiteral("caption")].toString();
            if (const QString shortcut = item[QStringLiteral("shortcutText")].toString(); !shortcut.isEmpty())
                text += QLatin1Char('\t') + shortcut;
            addEntry(menu->addAction(text), item);
        }
    }
    connect(bar_, &QMenuBar::triggered, this, [this](QAction* action) { emit Execute(action->data().toInt()); });

    for (const QJsonValue value : layout[QStringLiteral("accelerators")].toArray()) {
        const QJsonObject accelerator = value.toObject();
        auto* shortcut = new QShortcut(QKeySequence(accelerator[QStringLiteral("keys")].toString()), bar_);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = accelerator[QStringLiteral("id")].toInt();
        connect(shortcut, &QShortcut::activated, this, [this, id] { emit Execute(id); });
    }
    // A child widget added to a window that is already visible stays hidden until shown.
    bar_->show();
    dock();
    return true;
}

const SaveFormat* CommandBars::saveFormat(int id) const
{
    // An id below the first wraps to a huge index here, but the comparison of the ids themselves
    // rejects it.
    const std::size_t index = std::size_t(id - firstSaveId_);
    return firstSaveId_ != 0 && id >= firstSaveId_ && index < SaveFormats().size() ? &SaveFormats()[index] : nullptr;
}

QAction* CommandBars::action(int id) const
{
    if (!bar_)
        return nullptr;
    // The search is recursive, so it reaches the actions owned by the menus under the bar.
    for (QAction* action : bar_->findChildren<QAction*>())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

ClientRect CommandBars::GetClientRect() const
{
    const int twips = int(forms::kTwipsPerPixel);
    return {0, (bar_ ? bar_->height() : 0) * twips, window_->width() * twips, window_->height() * twips};
}

void CommandBars::dock()
{
    if (bar_)
        bar_->setGeometry(0, 0, window_->width(), bar_->sizeHint().height());
    emit ResizeClient();
}

} // namespace tess
