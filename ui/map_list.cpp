#include "ui/map_list.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <iterator>

namespace tess {
namespace {

// One row a role, in the order of MapRole (engine/map_roles.h).
constexpr const char* kRoleLabels[] = {
    "Colour",
    "Normal, green up (OpenGL)",
    "Normal, green down (DirectX)",
    "Height",
    "Mask (roughness, occlusion, metalness)",
};
static_assert(std::size(kRoleLabels) == std::size(kRoles), "kRoleLabels must have one label a role");

} // namespace

QString MapList::roleLabel(MapRole role) { return QLatin1String(kRoleLabels[std::size_t(role)]); }

MapList::MapList(Document& document, QWidget* parent)
    : QWidget(parent), document_(document), list_(new QListWidget(this)), role_(new QComboBox(this))
{
    setObjectName(QStringLiteral("mapList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Maps:"), this);
    caption->setBuddy(list_);
    layout->addWidget(caption);
    layout->addWidget(list_, 1);
    auto* roleCaption = new QLabel(QStringLiteral("Role:"), this);
    roleCaption->setBuddy(role_);
    layout->addWidget(roleCaption);
    layout->addWidget(role_);
    for (const RoleFacts& facts : kRoles)
        role_->addItem(roleLabel(facts.role), int(facts.role));
    role_->setToolTip(QStringLiteral("What the chosen map is, and so how the method treats it; guessed from its name"));

    connect(&document_, &Document::inputChanged, this, &MapList::showMaps);
    connect(&document_, &Document::mapsChanged, this, &MapList::showMaps);
    connect(&document_, &Document::shownMapChanged, this, &MapList::showChosen);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            document_.showMap(row);
    });
    connect(role_, &QComboBox::activated, this,
            [this](int index) { document_.setRole(document_.shownIndex(), MapRole(role_->itemData(index).toInt())); });
    setVisible(false); // the window shows it for a material
}

void MapList::showMaps()
{
    filling_ = true;
    list_->clear();
    for (const DocumentMap& map : document_.maps()) {
        auto* item = new QListWidgetItem(QFileInfo(map.name).fileName() + QStringLiteral("\n") + roleLabel(map.role), list_);
        item->setToolTip(map.name);
    }
    filling_ = false;
    showChosen();
}

void MapList::showChosen()
{
    filling_ = true;
    list_->setCurrentRow(document_.shownIndex());
    filling_ = false;
    if (const DocumentMap* map = document_.shownMap())
        role_->setCurrentIndex(role_->findData(int(map->role)));
}

} // namespace tess
