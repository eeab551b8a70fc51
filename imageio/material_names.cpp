/*
 * Reads a map's role and material out of its file name and builds endings and output names to
 * match, each lookup walking kRoleWords in table order with no state kept.
 */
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
        // At least one character must remain as the stem, so _normal.png names no role; `at` is
        // tested first to keep base[at] in range.
        if (at < 1 || !base.endsWith(word, Qt::CaseInsensitive) || (base[at] != u'_' && base[at] != u'-'))
            continue;
        // wood_base_color ends in both base_color and color; the longer ending stays, so the stem
        // is wood, not wood_base.
        if (best && best->ending.size() >= word.size() + 1)
            continue;
        // The folder as the path writes it, so that the stem names what the user typed.
        const QString folder = path.left(path.size() - info.fileName().size());
        best = MapName{folder + base.left(at), base.mid(at), row.role};
    }
    return best;
}

MapRole GuessedRole(const QString& path)
{
    const std::optional<MapName> named = MapNameOf(path);
    return named ? named->role : MapRole::Colour;
}

// Null for an unknown word, otherwise a pointer into the constexpr table, which nobody frees.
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

QString RoleEnding(MapRole role)
{
    // The first row of a role wins, so reordering the table can change this ending.
    for (const RoleWord& row : kRoleWords)
        if (row.role == role)
            return QLatin1Char('_') + QLatin1String(row.word);
    return {};
}

QString MapOutputName(const QString& output, const QString& ending, const QString& extension)
{
    const QFileInfo named(output);
    // Only the last dot splits: out.v2.png with _normal gives out.v2_normal.png. `extension` must
    // bring its own dot.
    return output.left(output.size() - named.fileName().size()) + named.completeBaseName() + ending +
           (named.suffix().isEmpty() ? extension : QLatin1Char('.') + named.suffix());
}

QString OtherSizeText(const QString& name, QSize size, const QString& first, QSize firstSize)
{
    return QStringLiteral("%1 is %2 x %3 pixels, not %4 x %5 as %6; the maps of a material are of one size")
        .arg(name)
        .arg(size.width())
        .arg(size.height())
        .arg(firstSize.width())
        .arg(firstSize.height())
        .arg(first);
}

} // namespace tess
