#include "ui/selection_tool.h"

#include "ui/forms/refusal.h"

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <limits>
#include <optional>

namespace tess {
namespace {

constexpr double kSmallestSize = 6; // a side this long or shorter brings a warning

// A position rounded to a whole pixel, halves to the even neighbour; none for one that
// no 32-bit number holds, and the pixel it would set keeps its value.
std::optional<std::int32_t> wholePixel(double value)
{
    const double whole = std::nearbyint(value);
    if (!(whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max())) {
        forms::Refuse("position", QString::number(value));
        return std::nullopt;
    }
    return std::int32_t(whole);
}

// A size with up to seven significant digits and no trailing zeros.
QString sideText(double value) { return QString::number(float(value), 'g', 7).toUpper(); }

QColor windowBackground() { return QApplication::palette().color(QPalette::Base); }

} // namespace

SelectionTool::SelectionTool(Document& document, forms::PictureBox& picture, forms::Shape& outline, QObject* parent)
    : QObject(parent), document_(document), picture_(picture), outline_(outline)
{
    connect(&document_, &Document::selectionChanged, this, &SelectionTool::showSelection);
    picture_.onMouse([this](forms::PictureBox::MouseAction action, Qt::MouseButton, Qt::KeyboardModifiers, float x,
                            float y) {
        switch (action) {
        case forms::PictureBox::MouseAction::Down: press(x, y); break;
        case forms::PictureBox::MouseAction::Move: move(x, y); break;
        case forms::PictureBox::MouseAction::Up: release(); break;
        }
    });
    flashTimer_.setObjectName(QStringLiteral("flashTimer"));
    flashTimer_.setParent(this);
    flashTimer_.setInterval(1000);
    connect(&flashTimer_, &QTimer::timeout, this, &SelectionTool::flash);
    flashTimer_.start();
}

void SelectionTool::setMode(SelectionMode mode)
{
    picture_.SetMousePointer(mode == SelectionMode::Select ? forms::MousePointer::Cross : forms::MousePointer::SizeAll);
    mode_ = mode;
}

// Turning flashing off leaves the outline in the colour it has; turning it on again
// goes on from there.
void SelectionTool::setFlashing(bool on)
{
    if (on)
        flashTimer_.start();
    else
        flashTimer_.stop();
}

QString SelectionTool::sizeText(const SelectionRect& selection)
{
    return QStringLiteral("Size: ") + sideText(selection.width) + QStringLiteral(" x ") + sideText(selection.height);
}

void SelectionTool::selectAll() { setSelection({0, 0, picture_.ScaleWidth(), picture_.ScaleHeight()}); }

void SelectionTool::showSelection(const SelectionRect& selection)
{
    outline_.SetLeft(selection.left);
    outline_.SetTop(selection.top);
    outline_.SetWidth(selection.width);
    outline_.SetHeight(selection.height);
}

void SelectionTool::press(float x, float y)
{
    dragging_ = true;
    const std::optional<std::int32_t> pixelX = wholePixel(x), pixelY = wholePixel(y);
    if (mode_ == SelectionMode::Select) {
        if (pixelX)
            anchorX_ = cornerX_ = *pixelX;
        if (pixelY)
            anchorY_ = cornerY_ = *pixelY;
    } else {
        if (pixelX)
            grabX_ = *pixelX;
        if (pixelY)
            grabY_ = *pixelY;
        grabLeft_ = float(selection().left);
        grabTop_ = float(selection().top);
    }
    emit message({});
}

void SelectionTool::move(float x, float y)
{
    SelectionRect moved = selection();
    if (dragging_ && mode_ == SelectionMode::Select) {
        // The rectangle spans from the anchor to the corner, which stays on the picture.
        const double right = picture_.ScaleWidth();
        const double bottom = picture_.ScaleHeight();
        cornerX_ = wholePixel(x > right ? right : x).value_or(cornerX_);
        cornerY_ = wholePixel(y > bottom ? bottom : y).value_or(cornerY_);
        cornerX_ = std::max(cornerX_, 0);
        cornerY_ = std::max(cornerY_, 0);
        moved = {double(std::min(cornerX_, anchorX_)), double(std::min(cornerY_, anchorY_)),
                 std::abs(double(cornerX_) - anchorX_), std::abs(double(cornerY_) - anchorY_)};
    } else if (dragging_ && mode_ == SelectionMode::Move) {
        // Each axis on its own: an edge that would leave the picture stays where the
        // last allowed movement put it. The sum is compared in single precision, as the
        // rectangle keeps its place.
        const auto follow = [](double grabbed, double moved, double size, double limit) -> std::optional<float> {
            const double edge = grabbed + moved;
            if (float(edge + size) > limit || edge < 0)
                return std::nullopt;
            return float(edge);
        };
        if (const auto left = follow(grabLeft_, double(x) - grabX_, moved.width, picture_.ScaleWidth()))
            moved.left = *left;
        if (const auto top = follow(grabTop_, double(y) - grabY_, moved.height, picture_.ScaleHeight()))
            moved.top = *top;
    }
    document_.setSelection(moved);
}

void SelectionTool::release()
{
    dragging_ = false;
    // Height wins when both sides are short: its warning is the one left showing.
    if (selection().width <= kSmallestSize)
        emit message(QStringLiteral("Width is not enough"));
    if (selection().height <= kSmallestSize)
        emit message(QStringLiteral("Height is not enough"));
}

void SelectionTool::flash()
{
    outline_.SetBorderColor(outline_.BorderColor() == windowBackground() ? QColor(Qt::black) : windowBackground());
}

} // namespace tess
