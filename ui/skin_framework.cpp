#include "ui/skin_framework.h"

#include <QFile>
#include <QWidget>
#include <stdexcept>

namespace tess {

void SkinFramework::LoadSkin(const QString& path, const QString&)
{
    if (!window_)
        throw std::runtime_error("The skin is not attached to a window");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("The skin file cannot be read");
    window_->setStyleSheet(QString::fromUtf8(file.readAll()));
}

} // namespace tess
