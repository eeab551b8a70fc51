#include "imageio/material_names.h"

#include "imageio/picture_formats.h"

#include <QFileInfo>

namespace tess {

std::optional<MapName> MapNameOf(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    std::optional<MapName> best;
    for (const RoleWord& row : kRoleWords) {
        const auto word = QLatin1String(row.word);
        const qsizetype at = base.size() - word.size() - 1;
        if (at < 1 || !base.endsWith(word, Qt::CaseInsensitive) || (base[at] != u'_' && base[at] != u'-'))
            continue;
        if (best && best->ending.size() >= word.size() + 1)
            continue;
        // The folder as the path writes it, so that the stem names what the user typed.
        const QString folder = path.left(path.size() - info.fileName().size());
        best = MapName{folder + base.left(at), base.mid(at), row.role};
    }
    return best;
}

const RoleWord* RoleWordNamed(const QString& word)
{
    for (const RoleWord& row : kRoleWords)
        if (word.compare(QLatin1String(row.word), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

QString RoleWordList()
{
    QStringList words;
    for (const RoleWord& row : kRoleWords)
        words << QLatin1String(row.word);
    return JoinedWithOr(words);
}

} // namespace tess
