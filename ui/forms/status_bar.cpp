#include "ui/forms/status_bar.h"

#include "ui/forms/progress_bar.h"
#include "ui/forms/refusal.h"

#include <QLabel>
#include <QStatusBar>
#include <algorithm>

namespace tess::forms {

StatusBar::StatusBar(QStatusBar* widget, Container& container, const std::vector<int>& panelWidths)
    : Control(widget, container)
{
    widget->setSizeGripEnabled(false);
    for (std::size_t i = 0; i < panelWidths.size(); ++i) {
        auto* label = new QLabel(widget);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        if (panelWidths[i] > 0)
            label->setFixedWidth(panelWidths[i]);
        widget->addWidget(label, panelWidths[i] > 0 ? 0 : 1);
        panels_.push_back(label);
    }
    progress_ = new ProgressBarWidget(widget);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(200);
    progress_->hide();
    // Before the last panel, so the panels right of the stretching one keep their place
    // while the bar shows; the stretching one gives it the room.
    widget->insertWidget(std::max(int(panels_.size()) - 1, 0), progress_);
}

QLabel* StatusBar::panel(int index) const
{
    if (index < 1 || index > int(panels_.size())) {
        Refuse("status panel", QStringLiteral("%1 of %2").arg(index).arg(panels_.size()));
        return nullptr;
    }
    return panels_[std::size_t(index - 1)];
}

std::optional<QString> StatusBar::PanelText(int index) const
{
    if (const QLabel* label = panel(index))
        return label->text();
    return std::nullopt;
}

bool StatusBar::SetPanelText(int index, const QString& text)
{
    QLabel* label = panel(index);
    if (label)
        label->setText(text);
    return label != nullptr;
}

void StatusBar::ShowProgress(int percent)
{
    progress_->setRange(0, percent < 0 ? 0 : 100);
    progress_->setValue(std::max(percent, 0));
    progress_->show();
}

void StatusBar::HideProgress() { progress_->hide(); }

bool StatusBar::ProgressShown() const { return progress_->isVisibleTo(progress_->parentWidget()); }

} // namespace tess::forms
