#pragma once
// StatusBar: text panels counted from 1, docked along the bottom of its window by
// the window itself. The program writes only the panels' texts.
#include "ui/forms/control.h"

#include <QString>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStatusBar;

namespace tess::forms {

class StatusBar : public Control {
public:
    // Panel widths in pixels; 0 stretches a panel over the room left.
    StatusBar(QStatusBar* widget, Container& container, const std::vector<int>& panelWidths);

    // Both refuse a panel that is not there: no text, and false.
    std::optional<QString> PanelText(int panel) const;
    bool SetPanelText(int panel, const QString& text);
    // A progress bar after the panels, for long work; hidden until shown. A percent
    // below 0 shows work going on without a measure.
    void ShowProgress(int percent);
    void HideProgress();
    bool ProgressShown() const;

private:
    // Null for a panel that is not there.
    QLabel* panel(int index) const;
    std::vector<QLabel*> panels_;
    QProgressBar* progress_;
};

} // namespace tess::forms
