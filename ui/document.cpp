#include "ui/document.h"

#include "imageio/material_names.h"
#include "ui/forms/shown_picture.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tess {

ShownImage ShownImage::of(QImage picture)
{
    QImage screen = ShownPicture(picture);
    if (screen.isNull())
        screen = picture; // painted from the held picture, slower
    return {std::move(picture), std::move(screen)};
}

QString SavedEnding(const DocumentMap& map)
{
    const std::optional<MapName> named = MapNameOf(map.name);
    return named && named->role == map.role ? named->ending : RoleEnding(map.role);
}

Document::Document(QObject* parent) : QObject(parent) {}

void Document::setInput(std::vector<NewInput> maps)
{
    if (maps.empty())
        return;
    std::vector<DocumentMap> made;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        // A plain picture is a picture whatever its name says, as the run has always made it.
        const MapRole role = maps.size() > 1 ? GuessedRole(maps[i].name) : MapRole::Colour;
        DocumentMap map{maps[i].name, role, maps[i].file, ShownImage::of(std::move(maps[i].picture)), {}, {}, {}};
        if (i < maps_.size()) {
            map.work = std::move(maps_[i].work);
            map.texture = std::move(maps_[i].texture);
            map.seams = maps_[i].seams;
        }
        made.push_back(std::move(map));
    }
    maps_ = std::move(made);
    shown_ = 0;
    emit inputChanged();
    const QSize size = inputSize();
    setSelection({0, 0, double(size.width()), double(size.height())});
}

QString SizeRefusal(const QString& name, QSize size, const QString& first, QSize firstSize)
{
    if (size == firstSize)
        return {};
    return OtherSizeText(QFileInfo(name).fileName(), size, QFileInfo(first).fileName(), firstSize);
}

QString Document::sizeRefusal(const QString& name, QSize size) const
{
    return maps_.empty() ? QString() : SizeRefusal(name, size, maps_.front().name, inputSize());
}

void Document::addMap(NewInput map)
{
    const MapRole first = maps_.front().role;
    if (maps_.size() == 1)
        maps_.front().role = GuessedRole(maps_.front().name);
    maps_.push_back({map.name, GuessedRole(map.name), map.file, ShownImage::of(std::move(map.picture)), {}, {}, {}});
    emit mapsChanged();
    if (maps_.front().role != first)
        emit roleChanged(0, first);
}

void Document::setRole(int index, MapRole role)
{
    if (index < 0 || std::size_t(index) >= maps_.size())
        return;
    const MapRole was = maps_[std::size_t(index)].role;
    if (role == was)
        return;
    maps_[std::size_t(index)].role = role;
    emit mapsChanged();
    emit roleChanged(index, was);
}

void Document::setMapInput(int index, QImage picture)
{
    if (index < 0 || std::size_t(index) >= maps_.size() || picture.size() != inputSize())
        return;
    maps_[std::size_t(index)].input = ShownImage::of(std::move(picture));
    if (index == shown_)
        emit shownMapChanged();
}

void Document::showMap(int index)
{
    if (index < 0 || std::size_t(index) >= maps_.size() || index == shown_)
        return;
    shown_ = index;
    emit shownMapChanged();
}

void Document::setSelection(const SelectionRect& selection)
{
    selection_ = selection;
    emit selectionChanged(selection_);
}

void Document::setSettings(const std::optional<TextureSettings>& settings)
{
    settings_ = settings;
    emit settingsChanged();
}

std::vector<MaterialInput> Document::runInputs() const
{
    std::vector<MaterialInput> inputs;
    for (const DocumentMap& map : maps_)
        inputs.push_back({map.input.held, map.role});
    return inputs;
}

bool Document::hasTexture() const
{
    return !maps_.empty() &&
           std::all_of(maps_.begin(), maps_.end(), [](const DocumentMap& map) { return !map.texture.isNull(); });
}

void Document::setTextures(MaterialPictures made)
{
    for (std::size_t i = 0; i < maps_.size() && i < made.textures.size(); ++i) {
        maps_[i].work = ShownImage::of(std::move(made.work[i]));
        maps_[i].texture = ShownImage::of(std::move(made.textures[i]));
        maps_[i].seams.reset();
    }
    emit texturesChanged();
}

void Document::setSeams(const std::vector<TextureSeams>& seams)
{
    for (std::size_t i = 0; i < maps_.size() && i < seams.size(); ++i)
        maps_[i].seams = seams[i];
    emit seamsChanged();
}

} // namespace tess
