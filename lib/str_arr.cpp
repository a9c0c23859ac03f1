#include "lib/str_arr.h"

StrArr::StrArr(const QString& text, const QString& separator) : slen_(int(text.size())), separator_(separator) {
    QString t = text;
    if (separator_.isEmpty()) {  // nothing to split at
        parts_ << t;
        return;
    }
    if (t.endsWith(separator_)) t.chop(separator_.size());
    parts_ = t.split(separator_, Qt::KeepEmptyParts);
}
