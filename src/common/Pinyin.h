#pragma once

#include <QString>

namespace Pinyin {

// One capital letter per Chinese character by its place in the GB2312 level-1 ordering (which is by
// pinyin); characters outside it (punctuation, level-2 characters) become a space, other text is kept.
QString initials(const QString &text);

} // namespace Pinyin
