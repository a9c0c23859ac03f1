#include "platform/xbase/known_tags.h"

namespace platform::xbase {
namespace {

KnownTagsSource& source() {
    static KnownTagsSource s;
    return s;
}

// Set while the source runs: the tables it opens build no index through it again.
thread_local bool asking = false;

}  // namespace

void setKnownTagsSource(KnownTagsSource s) { source() = std::move(s); }

std::vector<OrderDefinition> tagsToBuildAnew(const QString& dbfPath, const Structure& structure,
                                             const std::vector<OrderDefinition>& required,
                                             std::vector<bool>* fromSource) {
    std::vector<OrderDefinition> known;
    if (source() && !asking) {
        asking = true;
        known = source()(dbfPath, structure);
        asking = false;
    }
    const auto named = [](const std::vector<OrderDefinition>& list, const QString& name) {
        for (const OrderDefinition& d : list)
            if (d.name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    std::vector<OrderDefinition> tags;
    if (fromSource) fromSource->clear();
    for (const OrderDefinition& d : known) {
        if (named(tags, d.name)) continue;
        // The opener's definition of a tag it relies on wins over the source's.
        const OrderDefinition* own = nullptr;
        for (const OrderDefinition& r : required)
            if (r.name.trimmed().compare(d.name.trimmed(), Qt::CaseInsensitive) == 0) own = &r;
        tags.push_back(own ? *own : d);
        if (fromSource) fromSource->push_back(own == nullptr);
    }
    for (const OrderDefinition& r : required) {
        if (named(tags, r.name)) continue;
        tags.push_back(r);
        if (fromSource) fromSource->push_back(false);
    }
    return tags;
}

}  // namespace platform::xbase
