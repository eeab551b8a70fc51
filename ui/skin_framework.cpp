#include "ui/skin_framework.h"

#include "ui/forms/refusal.h"

#include <QFile>
#include <QWidget>

namespace tess {

bool SkinFramework::LoadSkin(const QString& path, const QString&)
{
    if (!window_)
        return forms::Refuse("skin", QStringLiteral("not attached to a window"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return forms::Refuse("skin", QStringLiteral("%1: %2").arg(path, file.errorString()));
    window_->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace tess
