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
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tess {

// The file a picture was opened from, as the system knows it (device and inode), so that
// no texture is ever saved over it whatever it is called now.
using FileIdentity = std::pair<dev_t, ino_t>;

// A picture that came in: from a file (with its identity) or the clipboard.
struct NewInput {
    QImage picture;
    QString name; // the file's path, or "Clipboard"
    std::optional<FileIdentity> file;
};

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
    std::optional<FileIdentity> file; // none for a pasted picture
    ShownImage input;
    ShownImage work;    // the region the last run captured
    ShownImage texture; // the work picture made to tile
    std::optional<TextureSeams> seams;
};

// The ending a map's texture is saved with beside the others of its material: its own
// name's ending while that names the map's role ("_nor_gl"), else the role's
// (material_names.h).
QString SavedEnding(const DocumentMap& map);

// Why the picture `name` of `size` cannot be a map beside `first` of `firstSize` (of
// another size: "stone_n.png is 512 x 512 pixels, not ..."), or nothing.
QString SizeRefusal(const QString& name, QSize size, const QString& first, QSize firstSize);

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
    bool isMaterial() const { return maps_.size() > 1; }
    // A new input, which the selection then covers: one picture, or the maps of a
    // material, each map's role guessed from its name (material_names.h). The textures
    // made before stay, map by map with their readings, until the next run.
    void setInput(std::vector<NewInput> maps);
    // Why `name` of `size` cannot be a map of this input (of another size), or nothing.
    QString sizeRefusal(const QString& name, QSize size) const;
    // One map more, of the input's size; it has no texture until the next run. A plain
    // picture becoming a material has its role guessed from its name too.
    void addMap(NewInput map);
    void setRole(int index, MapRole role);
    // The map's input decoded again (as its role asks), its texture kept until the next run.
    void setMapInput(int index, QImage picture);
    void showMap(int index);

    const SelectionRect& selection() const { return selection_; }
    void setSelection(const SelectionRect& selection);

    // Nothing when the settings' fields cannot be read as settings.
    const std::optional<TextureSettings>& settings() const { return settings_; }
    void setSettings(const std::optional<TextureSettings>& settings);

    // What a run is given: every map with its role.
    std::vector<MaterialInput> runInputs() const;
    // Every map has a texture: a map added since the last run has none.
    bool hasTexture() const;
    // A run's result, one work picture and texture a map in the order of runInputs();
    // the readings of the textures before go with them.
    void setTextures(MaterialPictures made);
    // The readings of the textures setTextures() was given last, one a map.
    void setSeams(const std::vector<TextureSeams>& seams);

signals:
    void inputChanged();
    void mapsChanged(); // a map added, a role changed
    // A map's role is another than it was: set in the list, or guessed from its name as
    // a picture alone became a material's first map.
    void roleChanged(int index, MapRole was);
    void shownMapChanged();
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
