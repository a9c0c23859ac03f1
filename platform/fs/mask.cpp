#include "platform/fs/mask.h"

namespace platform::fs {
namespace {

bool sameLetter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

// Iterative glob with backtracking over the last '*'.
bool glob(const QString& name, const QString& mask) {
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || sameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

}  // namespace

bool matchesMask(const QString& name, const QString& mask) {
    if (mask == QStringLiteral("*.*") || mask == QStringLiteral("*")) return true;
    if (glob(name, mask)) return true;
    if (mask.endsWith(QStringLiteral(".*")) && !name.contains(u'.')) return glob(name, mask.left(mask.size() - 2));
    return false;
}

bool isMask(const QString& text) { return text.contains(u'*') || text.contains(u'?'); }

}  // namespace platform::fs
