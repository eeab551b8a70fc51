#pragma once
// SkinFramework: draws a window in a skin. A skin file is a Qt style sheet; loading one
// that is missing or unreadable is refused (false, with the reason in the log) and leaves
// the window as it was.
#include <QString>

class QWidget;

namespace tess {

class SkinFramework {
public:
    void AttachToWindow(QWidget* window) { window_ = window; }
    // The second argument names a variant inside the skin file; style sheets have
    // none, so only "" is meaningful.
    bool LoadSkin(const QString& path, const QString& variant);

private:
    QWidget* window_ = nullptr;
};

} // namespace tess
