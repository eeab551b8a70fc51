// The settings fields of the main window: the strength fields and their sliders, the
// output size fields, the character filter and select-on-focus they share, and
// "Create Texture" as the window's default button. Setting a field's text or a
// slider's position from a handler runs that control's own change handler at once;
// the rules settle because setting a value a control already has runs nothing.
#include "ui/form_main.h"

#include "common/number_reading.h"
#include "ui/forms/forms_error.h"
#include "ui/forms/steps.h"

#include <QKeyEvent>
#include <QShortcut>

namespace tess {
namespace {

using forms::OnFailure;
using forms::RunStep;
using forms::RunSteps;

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

// The size correction: at least 6; there is no upper bound on the output size.
void correctSize(QLineEdit* field) { setText(field, std::max(valueOf(field), 6)); }

// Keys that type no character (Delete, the arrows, Home, End) edit as usual.
bool typesACharacter(const QKeyEvent* key)
{
    return !key->text().isEmpty() && key->key() != Qt::Key_Delete;
}

bool allowedCharacter(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\b'); }

} // namespace

void FormMain::connectSettingsFields()
{
    FormMainControls& c = *controls_;
    for (int i = 0; i < 2; ++i) {
        QLineEdit* field = c.TextStrength[std::size_t(i)]->get();
        connect(field, &QLineEdit::textChanged, this, [this, i] { TextStrength_Change(i); });
        connect(c.SlideB[std::size_t(i)]->get(), &QSlider::valueChanged, this, [this, i] { SlideB_Change(i); });
        field->installEventFilter(this);
    }
    // A file dropped on a number field opens as a picture like anywhere on the window,
    // rather than typing its path past the character filter.
    for (QLineEdit* field : {c.TextStrength[0]->get(), c.TextStrength[1]->get(), c.TextW.get(), c.TextH.get()})
        field->setAcceptDrops(false);
    connect(c.TextW.get(), &QLineEdit::textChanged, this, &FormMain::TextW_Change);
    connect(c.TextH.get(), &QLineEdit::textChanged, this, &FormMain::TextH_Change);
    c.TextW->installEventFilter(this);
    c.TextH->installEventFilter(this);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &FormMain::pressDefaultButton);
    connect(c.CmdCreate.get(), &QPushButton::clicked, this, &FormMain::CmdCreate_Click);
}

// Enter presses the focused button, or else the default one; the focus stays where it
// is, so a size field is read as typed, before its correction.
void FormMain::pressDefaultButton()
{
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused ? focused : controls_->CmdCreate.get())->click();
}

bool FormMain::eventFilter(QObject* watched, QEvent* event)
{
    FormMainControls& c = *controls_;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Of the characters typed, only digits and Backspace reach the field.
        const auto* key = static_cast<QKeyEvent*>(event);
        return typesACharacter(key) && !allowedCharacter(key->text().front());
    }
    case QEvent::ShortcutOverride: {
        // Control characters (Ctrl+V, Ctrl+C) would be dropped by the field anyway;
        // they go to the window's commands instead.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (typesACharacter(key) && !allowedCharacter(key->text().front())) {
            event->ignore();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        // After the click that brought the focus has placed the caret.
        QMetaObject::invokeMethod(field, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut: {
        // Only a move of the focus inside the window counts as leaving the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (field == c.TextStrength[0]->get())
            TextStrength_LostFocus(0);
        else if (field == c.TextStrength[1]->get())
            TextStrength_LostFocus(1);
        else if (field == c.TextW.get())
            TextW_LostFocus();
        else if (field == c.TextH.get())
            TextH_LostFocus();
        return false;
    }
    default:
        return false;
    }
}

void FormMain::TextStrength_LostFocus(int index)
{
    QLineEdit* field = controls_->TextStrength[std::size_t(index)]->get();
    RunStep([&] {
        std::int32_t value = valueOf(field);
        if (value > 100)
            value = 100;
        if (value == 0)
            value = 1;
        setText(field, value);
    });
}

void FormMain::TextStrength_Change(int index)
{
    QLineEdit* field = controls_->TextStrength[std::size_t(index)]->get();
    RunSteps(OnFailure::SkipStep, {
        [&] { zeroWhenEmpty(field); },
        [&] { TextStrength_LostFocus(index); },
        [&] {
            // A value the slider cannot take is not passed on; the field keeps it.
            const std::int32_t value = valueOf(field);
            QSlider* slider = controls_->SlideB[std::size_t(index)]->get();
            if (value < slider->minimum() || value > slider->maximum())
                throw forms::FormsError::invalidPropertyValue();
            slider->setValue(value);
        },
    });
}

void FormMain::SlideB_Change(int index)
{
    const int position = controls_->SlideB[std::size_t(index)]->get()->value();
    RunStep([&] { setText(controls_->TextStrength[std::size_t(index)]->get(), position); });
}

void FormMain::TextW_Change() { RunStep([this] { zeroWhenEmpty(controls_->TextW.get()); }); }

void FormMain::TextH_Change() { RunStep([this] { zeroWhenEmpty(controls_->TextH.get()); }); }

void FormMain::TextW_LostFocus() { RunStep([this] { correctSize(controls_->TextW.get()); }); }

void FormMain::TextH_LostFocus() { RunStep([this] { correctSize(controls_->TextH.get()); }); }

} // namespace tess
