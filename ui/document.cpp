#include "ui/document.h"

#include "ui/forms/shown_picture.h"

#include <utility>

namespace tess {

ShownImage ShownImage::of(QImage picture)
{
    QImage screen = ShownPicture(picture);
    if (screen.isNull())
        screen = picture; // painted from the held picture, slower
    return {std::move(picture), std::move(screen)};
}

Document::Document(QObject* parent) : QObject(parent) {}

void Document::setPicture(const QString& name, const QImage& picture)
{
    DocumentMap map{name, MapRole::Colour, ShownImage::of(picture), {}, {}, {}};
    if (!maps_.empty()) {
        map.work = std::move(maps_.front().work);
        map.texture = std::move(maps_.front().texture);
        map.seams = maps_.front().seams;
    }
    maps_.clear();
    maps_.push_back(std::move(map));
    shown_ = 0;
    emit inputChanged();
    setSelection({0, 0, double(picture.width()), double(picture.height())});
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
