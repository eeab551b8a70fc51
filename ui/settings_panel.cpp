#include "ui/settings_panel.h"

#include "common/number_reading.h"
#include "engine/texture_rules.h"
#include "ui/forms/refusal.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace tess {
namespace {

std::int32_t valueOf(const QLineEdit* field) { return ReadWholeNumber(field->text().toStdString()); }

// Setting the text a field already has changes nothing, its selection included.
void setText(QLineEdit* field, std::int32_t value)
{
    const QString text = QString::number(value);
    if (field->text() != text)
        field->setText(text);
}

// An empty field shows a selected "0", so that the next digit typed replaces it.
void zeroWhenEmpty(QLineEdit* field)
{
    if (!field->text().isEmpty())
        return;
    field->setText(QStringLiteral("0"));
    field->setSelection(0, 1);
}

// A strength is at most 100, and a 0 becomes 1 (texture_rules.h).
void correctStrength(QLineEdit* field) { setText(field, CorrectStrength(valueOf(field))); }

// Keys that type no character (Delete, the arrows, Home, End) edit as usual.
bool typesACharacter(const QKeyEvent* key) { return !key->text().isEmpty() && key->key() != Qt::Key_Delete; }

bool allowedCharacter(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\b'); }

// Tab and Shift+Tab move the focus on, as from any other control; leaving the field
// then corrects it.
bool movesTheFocus(const QKeyEvent* key) { return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab; }

// A caption wider than its design place (the typeface is not the design's) would run
// under its field and lose its end; the field then starts just after it and keeps its
// right edge.
void makeRoomFor(const forms::Label& caption, forms::Control& field)
{
    constexpr double kGap = 30;
    const double start = caption.Left() + caption.Width() + kGap;
    if (start > field.Left())
        field.Move(start, field.Top(), field.Left() + field.Width() - start, field.Height());
}

// Copy, cut, paste, select all, undo and redo act on the field's text, as in any field,
// rather than on the pictures.
bool editsText(const QKeyEvent* key)
{
    for (const QKeySequence::StandardKey edit : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                                 QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo})
        if (key->matches(edit))
            return true;
    return false;
}

bool refusedKey(const QKeyEvent* key)
{
    return typesACharacter(key) && !movesTheFocus(key) && !editsText(key) && !allowedCharacter(key->text().front());
}

// A paste puts in digits only: text with anything else is not taken, as a typed
// character would not be.
void pasteDigits(QLineEdit* field)
{
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        field->insert(text);
}

} // namespace

SettingsPanel::SettingsPanel(MainControls& controls, QWidget* window)
    : QObject(window), c_(controls), window_(window),
      strengths_{{c_.verticalStrengthText.get(), c_.verticalStrength.get()},
                 {c_.horizontalStrengthText.get(), c_.horizontalStrength.get()}}
{
    makeRoomFor(c_.verticalStrengthCaption, c_.verticalStrengthText);
    makeRoomFor(c_.horizontalStrengthCaption, c_.horizontalStrengthText);
    showStartSettings();
    for (const Strength& strength : strengths_) {
        connect(strength.text, &QLineEdit::textChanged, this, [this, strength] { strengthTyped(strength); });
        connect(strength.slider, &QSlider::valueChanged, this,
                [strength](int position) { setText(strength.text, position); });
    }
    for (QLineEdit* size : {c_.outputWidth.get(), c_.outputHeight.get()})
        connect(size, &QLineEdit::textChanged, this, [size] { zeroWhenEmpty(size); });
    for (QLineEdit* field :
         {strengths_[0].text, strengths_[1].text, c_.outputWidth.get(), c_.outputHeight.get(), c_.lightRadius.get()}) {
        field->installEventFilter(this);
        // A file dropped on a number field opens as a picture like anywhere on the
        // window, rather than typing its path past the character filter.
        field->setAcceptDrops(false);
    }
    for (QSlider* slider : {c_.verticalStrength.get(), c_.horizontalStrength.get()})
        connect(slider, &QSlider::valueChanged, this, &SettingsPanel::changed);
    for (QRadioButton* edge : {c_.topEdge.get(), c_.bottomEdge.get(), c_.leftEdge.get(), c_.rightEdge.get()})
        connect(edge, &QRadioButton::toggled, this, &SettingsPanel::changed);
    connect(c_.resize.get(), &QCheckBox::stateChanged, this, &SettingsPanel::changed);
    for (QLineEdit* size : {c_.outputWidth.get(), c_.outputHeight.get()})
        connect(size, &QLineEdit::textChanged, this, &SettingsPanel::changed);
    makeRoomFor(c_.methodCaption, c_.method);
    // The drop-down's entries, in the table's order; the first is the start setting.
    for (const MethodRow& row : TextureMethods()) {
        c_.method->addItem(QString::fromLatin1(row.label), int(row.id));
        c_.method->setItemData(c_.method->count() - 1, QString::fromLatin1(row.tip), Qt::ToolTipRole);
    }
    connect(c_.method.get(), &QComboBox::currentIndexChanged, this, &SettingsPanel::methodChosen);
    const QString lightTip = QStringLiteral("Divides each colour by its low-pass (a Gaussian of this radius, in percent "
                                            "of the tile's shorter side, that wraps around the tile) before the method, "
                                            "so the photo's own gradient or vignette is not repeated in every tile");
    for (QWidget* control : {static_cast<QWidget*>(c_.evenLight.get()), static_cast<QWidget*>(c_.lightRadius.get())})
        control->setToolTip(lightTip);
    connect(c_.evenLight.get(), &QCheckBox::toggled, c_.lightRadius.get(), &QLineEdit::setEnabled);
    connect(c_.evenLight.get(), &QCheckBox::toggled, this, &SettingsPanel::changed);
    connect(c_.lightRadius.get(), &QLineEdit::textChanged, this, [this] { zeroWhenEmpty(c_.lightRadius.get()); });
    connect(c_.lightRadius.get(), &QLineEdit::textChanged, this, &SettingsPanel::changed);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), window_), &QShortcut::activated, this,
                &SettingsPanel::pressDefaultButton);
}

// The sliders' range and every field's first value come from the settings' table
// (texture_rules.h) and TextureSettings{}, before anything listens to the controls.
void SettingsPanel::showStartSettings()
{
    const TextureSettings start;
    const std::int32_t strengths[] = {start.verticalStrength, start.horizontalStrength};
    for (int axis = 0; axis < 2; ++axis) {
        strengths_[axis].slider->setRange(kStrengthRule.smallest, kStrengthRule.largest);
        strengths_[axis].slider->setValue(strengths[axis]);
        setText(strengths_[axis].text, strengths[axis]);
    }
    (start.verticalEdge == VerticalEdge::Top ? c_.topEdge : c_.bottomEdge)->setChecked(true);
    (start.horizontalEdge == HorizontalEdge::Left ? c_.leftEdge : c_.rightEdge)->setChecked(true);
    for (QLineEdit* size : {c_.outputWidth.get(), c_.outputHeight.get()})
        setText(size, kOutputSideRule.start);
    c_.evenLight->setChecked(start.evenLight);
    c_.lightRadius->setEnabled(start.evenLight);
    setText(c_.lightRadius.get(), start.lightRadius);
}

std::optional<TextureSettings> SettingsPanel::settings() const
{
    TextureSettings settings;
    settings.verticalStrength = c_.verticalStrength->value();
    settings.horizontalStrength = c_.horizontalStrength->value();
    settings.verticalEdge = c_.topEdge->isChecked() ? VerticalEdge::Top : VerticalEdge::Bottom;
    settings.horizontalEdge = c_.leftEdge->isChecked() ? HorizontalEdge::Left : HorizontalEdge::Right;
    settings.method = TextureMethod(c_.method->currentData().toInt());
    settings.evenLight = c_.evenLight->isChecked();
    // As typed, held to the range, as a strength's slider holds it.
    settings.lightRadius = CorrectLightRadius(valueOf(c_.lightRadius.get()));
    settings.resize = c_.resize->checkState() == Qt::Checked;
    if (!settings.resize)
        return settings;
    const std::optional<std::int32_t> width = ReadWholeNumberInRange(c_.outputWidth->text().toStdString());
    const std::optional<std::int32_t> height = ReadWholeNumberInRange(c_.outputHeight->text().toStdString());
    if (!width || !height)
        return std::nullopt;
    settings.outputWidth = *width;
    settings.outputHeight = *height;
    return settings;
}

void SettingsPanel::methodChosen()
{
    const MethodRow& method = MethodOf(TextureMethod(c_.method->currentData().toInt()));
    for (forms::PictureBox* group : {&c_.verticalGroup, &c_.horizontalGroup})
        group->widget()->setEnabled(method.bands);
    // A band across the wrap has no side to choose.
    for (QRadioButton* edge : {c_.topEdge.get(), c_.bottomEdge.get(), c_.leftEdge.get(), c_.rightEdge.get()})
        edge->setEnabled(method.edges);
    emit changed();
}

void SettingsPanel::strengthTyped(const Strength& strength)
{
    zeroWhenEmpty(strength.text);
    correctStrength(strength.text);
    // A value the slider cannot take is not passed on; the field keeps it.
    const std::int32_t value = valueOf(strength.text);
    if (value < strength.slider->minimum() || value > strength.slider->maximum())
        forms::Refuse("strength", QString::number(value));
    else
        strength.slider->setValue(value);
}

// Enter presses the button that has the focus, and "Create Texture" from any other
// control; the focus stays where it is. A number field with the focus is corrected
// first, as leaving it would, so that Enter and a click on the button read the same
// settings. An open drop-down is a window of its own and keeps Enter.
void SettingsPanel::pressDefaultButton()
{
    QWidget* focused = window_->focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focused); button && button->isVisible() && button->isEnabled()) {
        button->click();
        return;
    }
    if (auto* field = qobject_cast<QLineEdit*>(focused); field && isNumberField(field))
        leave(field);
    c_.createTexture->click();
}

bool SettingsPanel::isNumberField(const QLineEdit* field) const
{
    return field == strengths_[0].text || field == strengths_[1].text || field == c_.outputWidth.get() ||
           field == c_.outputHeight.get();
}

void SettingsPanel::leave(QLineEdit* field)
{
    if (field == c_.outputWidth.get() || field == c_.outputHeight.get())
        setText(field, CorrectOutputSide(valueOf(field)));
    else if (field == c_.lightRadius.get())
        setText(field, CorrectLightRadius(valueOf(field)));
    else
        correctStrength(field);
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            pasteDigits(field);
            return true;
        }
        // Of the characters typed, only digits and Backspace reach the field.
        return refusedKey(static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride:
        // Other control characters would be dropped by the field anyway; they go to
        // the window's commands instead.
        if (refusedKey(static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::FocusIn:
        // After the click that brought the focus has placed the caret.
        QMetaObject::invokeMethod(field, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut: {
        // Only a move of the focus inside the window counts as leaving the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            leave(field);
        return false;
    }
    default:
        return false;
    }
}

} // namespace tess
