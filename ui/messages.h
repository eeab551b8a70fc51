#pragma once
// A message box as the window asks for one: an icon, a title, the text, and for a
// failure whose cause another layer reported, that reason as the detailed text. Shown
// with an OK button until the user closes it, by whoever the window was handed (the
// desktop's box, or a test's recorder).
#include <QString>
#include <functional>

namespace tess {

enum class MessageIcon { None, Information, Critical };

struct Message {
    MessageIcon icon = MessageIcon::None;
    QString title;
    QString text;
    QString detail; // empty: no detailed text
};

using ShowMessage = std::function<void(const Message&)>;

} // namespace tess
