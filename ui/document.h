#pragma once
// Document: what the main window works on, apart from its widgets. It holds the input
// (a list of maps: one for a plain picture, several for a material), the selection, the
// settings and, once a run has made them, each map's work picture and texture with
// their seam reading. Each picture is kept once, beside the one screen copy that the
// panes and the tilings paint from (forms/shown_picture.h), made when the picture
// comes in and never again.
//
// The window's parts are views of it: they change it through its setters and follow
// it by its signals; the texture runner takes its request from it and hands its result
// back to it. A setter given what the document already holds still says so, as a
// control's change event would after the program set it.
#include "engine/capture_selection.h"
#include "engine/map_roles.h"
#include "engine/texture_run.h"
#include "imageio/run/texture_pictures.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace tess {

// A picture as it is held (16 bits, alpha) and as the screen gets it.
struct ShownImage {
    QImage held;
    QImage screen; // held itself when it needs no conversion, or no memory was left for one

    static ShownImage of(QImage picture);
    bool isNull() const { return held.isNull(); }
};

struct DocumentMap {
    QString name; // the file it came from, or "Clipboard"
    MapRole role = MapRole::Colour;
    ShownImage input;
    ShownImage work;    // the region the last run captured
    ShownImage texture; // the work picture made to tile
    std::optional<TextureSeams> seams;
};

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);

    // The input.
    bool hasInput() const { return !maps_.empty(); }
    const std::vector<DocumentMap>& maps() const { return maps_; }
    // The map the panes and the preview show.
    int shownIndex() const { return shown_; }
    const DocumentMap* shownMap() const { return maps_.empty() ? nullptr : &maps_[std::size_t(shown_)]; }
    QSize inputSize() const { return maps_.empty() ? QSize() : maps_.front().input.held.size(); }
    // A new input of one picture, which the selection then covers. The textures made
    // before stay, with their readings, until the next run.
    void setPicture(const QString& name, const QImage& picture);

    const SelectionRect& selection() const { return selection_; }
    void setSelection(const SelectionRect& selection);

    // Nothing when the settings' fields cannot be read as settings.
    const std::optional<TextureSettings>& settings() const { return settings_; }
    void setSettings(const std::optional<TextureSettings>& settings);

    // What a run is given: every map with its role.
    std::vector<MaterialInput> runInputs() const;
    bool hasTexture() const { return !maps_.empty() && !maps_.front().texture.isNull(); }
    // A run's result, one work picture and texture a map in the order of runInputs();
    // the readings of the textures before go with them.
    void setTextures(MaterialPictures made);
    // The readings of the textures setTextures() was given last, one a map.
    void setSeams(const std::vector<TextureSeams>& seams);

signals:
    void inputChanged();
    void selectionChanged(const SelectionRect& selection);
    void settingsChanged();
    void texturesChanged();
    void seamsChanged();

private:
    std::vector<DocumentMap> maps_;
    int shown_ = 0;
    SelectionRect selection_{};
    std::optional<TextureSettings> settings_;
};

} // namespace tess
