#pragma once
// ProgressBarWidget: a progress bar whose percentage reads on the fill as well as beside
// it, whatever style the desktop lends or skin the user puts beside the program. Some of
// them draw the whole text in one colour, the palette's text colour, as dark as the fill;
// here the style draws the groove and the fill, and the text is drawn twice, clipped: in
// the highlighted-text colour over the fill and in the text colour beside it. The text
// stands in the middle of the bar.
#include <QProgressBar>

namespace tess {

class ProgressBarWidget : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBarWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tess
