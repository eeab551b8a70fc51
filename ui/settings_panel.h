#pragma once
// SettingsPanel: the fields that say how a texture is made - per axis an edge and a
// strength (a number field and a slider that follow each other), "Resize:" with an
// output width and height - turned into one TextureSettings.
//
// The number fields take only digits and Backspace (Tab and Shift+Tab still move the
// focus on, as from any control); copy, cut, paste (of digits), select all, undo and
// redo act on their text; an emptied field shows a selected
// "0"; a strength is held to 1..100 as it is typed and when the field is left, and its
// slider reaches no further; an output size is raised to at least 6 when its field is
// left. The ranges and the first values are the settings' table's (texture_rules.h). Leaving means the focus
// moving inside the window, not the window losing it. Enter presses the focused
// button, or "Create Texture" from any other control, a number field corrected first,
// and leaves the focus where it is. "Method:" picks
// how the edges are made to meet; the edge and strength fields are enabled only for a
// method that works in bands. "Even out light" evens the light before the method, with
// its radius field (digits only, held to its range when left) enabled while ticked.
#include "engine/texture_run.h"
#include "ui/main_controls.h"

#include <QObject>
#include <optional>

class QLineEdit;
class QSlider;

namespace tess {

class SettingsPanel : public QObject {
    Q_OBJECT
public:
    SettingsPanel(MainControls& controls, QWidget* window);

    // The settings as the fields stand: the sliders' positions (not the number fields),
    // the chosen edges, and the output size when "Resize:" is ticked (grey counts as
    // unticked). Nothing when "Resize:" is ticked and a size is too large to read.
    std::optional<TextureSettings> settings() const;

signals:
    // Any field that goes into the settings changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Strength {
        QLineEdit* text;
        QSlider* slider;
    };
    void showStartSettings();
    void strengthTyped(const Strength& strength);
    void pressDefaultButton();
    void leave(QLineEdit* field);
    bool isNumberField(const QLineEdit* field) const;
    void methodChosen();

    MainControls& c_;
    QWidget* window_;
    Strength strengths_[2];
};

} // namespace tess
