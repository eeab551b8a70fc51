#include "ui/forms/progress_bar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace tess {

ProgressBarWidget::ProgressBarWidget(QWidget* parent) : QProgressBar(parent) { setAlignment(Qt::AlignCenter); }

void ProgressBarWidget::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    QStyleOptionProgressBar piece = option;
    piece.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
    painter.drawControl(QStyle::CE_ProgressBarGroove, piece);
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    piece.rect = contents;
    painter.drawControl(QStyle::CE_ProgressBarContents, piece);
    // A bar without a measure (minimum == maximum) shows no text.
    if (!option.textVisible || option.text.isEmpty() || option.maximum <= option.minimum)
        return;

    // The fill's share of the bar in whole pixels from the leading edge, rounded down, as
    // the styles fill it; the product is taken in 64 bits so that no range overflows.
    const qint64 done = qBound<qint64>(0, qint64(option.progress) - option.minimum,
                                       qint64(option.maximum) - option.minimum);
    const int filledWidth = int(contents.width() * done / (qint64(option.maximum) - option.minimum));
    const QRect filled = QStyle::visualRect(layoutDirection(), contents,
                                            QRect(contents.left(), contents.top(), filledWidth, contents.height()));

    const QRect label = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setClipRegion(QRegion(rect()).subtracted(filled));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(label, flags, option.text);
    painter.setClipRect(filled);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(label, flags, option.text);
}

} // namespace tess
