// Cursors: positions in a tag, in storage (ascending) order underneath; a descending tag's
// cursor runs the same walks the other way round.
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/cdx_internal.h"

#include <algorithm>
#include <cstring>

namespace platform::xbase {

using namespace cdx;

namespace {

using State = CdxCursor::State;

// Order of the first prefix.size() bytes of `key` against `prefix`.
int comparePrefix(const QByteArray& key, const QByteArray& prefix) {
    const qsizetype n = std::min(key.size(), prefix.size());
    const int c = n ? std::memcmp(key.constData(), prefix.constData(), std::size_t(n)) : 0;
    if (c) return c < 0 ? -1 : 1;
    return key.size() < prefix.size() ? -1 : 0;
}

void setEnd(State& s) {
    s.at = false;
    s.key.clear();
    s.recno = 0;
    s.leaf.reset();
    s.leafOffset = kNone;
    s.index = 0;
}

void setAt(State& s, NodePtr leaf, int index) {
    s.leaf = std::move(leaf);
    s.leafOffset = s.leaf->offset;
    s.index = index;
    s.at = true;
    s.key = s.leaf->entries[index].key;
    s.recno = s.leaf->entries[index].recno;
    s.generation = s.impl->generation;
}

// A seek leaves only the leaf's offset; the walks need the decoded page.
Status ensureLeaf(State& s) {
    if (s.leaf) return {};
    auto n = s.impl->node(s.leafOffset, s.tree);
    if (!n) return n.status();
    if (!(*n)->leaf() || s.index >= int((*n)->entries.size()))
        return s.impl->corrupt(QStringLiteral("Blattseite %1 hat sich beim Lesen verändert.").arg(s.leafOffset));
    s.leaf = *n;
    return {};
}

// From the end of s.leaf to the nearest entry of the next leaf (`right`) or the one before
// that has any.
Result<bool> moveAcross(State& s, bool right) {
    if (auto failed = ensureLeaf(s).failure()) return *failed;
    std::uint32_t prev = s.leaf->offset;
    std::uint32_t off = right ? s.leaf->right : s.leaf->left;
    // The leaf left behind goes to the decode of the next (ensureLeaf() decodes it again from
    // its offset should the walk fail).
    NodePtr left = std::move(s.leaf);
    for (std::uint64_t n = 0; off != kNone; ++n) {
        if (n > s.impl->pageCount()) return s.impl->corrupt(QStringLiteral("Zyklus in der Blattverkettung."));
        auto node = s.impl->stepNode(off, s.tree, std::move(left));
        if (auto failed = node.failure()) return *failed;
        const NodePtr& np = *node;
        if (!np->leaf() || (right ? np->left : np->right) != prev)
            return s.impl->corrupt(QStringLiteral("Die Verkettung der Blattseite %1 ist falsch.").arg(off));
        if (!np->entries.empty()) {
            setAt(s, np, right ? 0 : int(np->entries.size()) - 1);
            return true;
        }
        prev = off;
        off = right ? np->right : np->left;
    }
    setEnd(s);
    return false;
}
Result<bool> moveRight(State& s) { return moveAcross(s, true); }
Result<bool> moveLeft(State& s) { return moveAcross(s, false); }

// What a search looks for: the first entry (storage order) at or after a target.
struct Target {
    enum Kind { Everything, Prefix, AfterPrefix, Exact } kind = Everything;
    QByteArray key;
    std::uint32_t recno = 0;

    int cmpPrefix(const char* k, int keyLength) const {
        const int n = std::min<int>(keyLength, int(key.size()));
        const int c = n ? std::memcmp(k, key.constData(), std::size_t(n)) : 0;
        if (c) return c < 0 ? -1 : 1;
        return keyLength < key.size() ? -1 : 0;
    }
    bool geq(const char* k, int keyLength, std::uint32_t r) const {
        switch (kind) {
        case Everything: return true;
        case Prefix: return cmpPrefix(k, keyLength) >= 0;
        case AfterPrefix: return cmpPrefix(k, keyLength) > 0;
        case Exact: {
            const int c = cmpPrefix(k, keyLength);
            return c > 0 || (c == 0 && (keyLength > key.size() || r >= recno));
        }
        }
        return true;
    }
};

// The tag may have been removed or replaced by one of another definition since (here, or by
// another process and seen on a reload): its header is then no longer in the tag directory,
// and the cursor fails rather than follow pages that now belong to something else.
Status checkTag(State& s) {
    if (s.tagSeen == s.impl->generation) return {};
    for (const CdxFile::Impl::Tag& t : s.impl->tags)
        if (t.header == s.tree.header && t.tagDef.name == s.tagDef.name) {
            s.tagSeen = s.impl->generation;
            return {};
        }
    return Status::failure(QStringLiteral("Der Tag %1 der Indexdatei %2 wurde entfernt oder neu angelegt.")
                               .arg(s.tagDef.name, s.impl->path));
}

// The first entry for which the target holds (storage order), or the end.
Result<bool> lowerBound(State& s, const Target& target) {
    if (auto failed = checkTag(s).failure()) return *failed;
    std::vector<CdxFile::Impl::Step> path;
    std::uint32_t leafOff = kNone;
    const int kl = s.tree.keyLength;
    auto geq = [&](const Entry& e) { return target.geq(e.key.constData(), int(e.key.size()), e.recno); };
    if (auto failed = s.impl->descend(s.tree, geq, &path, &leafOff).failure()) return *failed;
    QByteArray key;
    std::uint32_t recno = 0;
    auto index = s.impl->scanLeaf(
        leafOff, s.tree, [&](const char* k, std::uint32_t r) { return target.geq(k, kl, r); }, &key, &recno);
    if (auto failed = index.failure()) return *failed;
    s.generation = s.impl->generation;
    s.leafOffset = leafOff;
    s.leaf.reset();
    if (*index >= 0) {
        s.at = true;
        s.index = *index;
        s.key = std::move(key);
        s.recno = recno;
        return true;
    }
    auto node = s.impl->node(leafOff, s.tree);
    if (auto failed = node.failure()) return *failed;
    s.leaf = *node;
    return moveRight(s);
}

Result<bool> storageFirst(State& s) { return lowerBound(s, Target{}); }

Result<bool> storageLast(State& s) {
    if (auto failed = checkTag(s).failure()) return *failed;
    std::vector<CdxFile::Impl::Step> path;
    if (auto failed = s.impl
                          ->descend(
                              s.tree, [](const Entry&) { return false; }, &path)
                          .failure())
        return *failed;
    auto& leaf = path.back();
    if (!leaf.node->entries.empty()) {
        const int last = int(leaf.node->entries.size()) - 1;
        setAt(s, std::move(leaf.node), last);
        return true;
    }
    s.leaf = std::move(leaf.node);
    s.generation = s.impl->generation;
    return moveLeft(s);
}

Status checkOrder(const State& s, const QByteArray& key, std::uint32_t recno, bool forward) {
    if (!s.at) return {};
    const int c = compareEntries(s.key, s.recno, key, recno);
    if (forward ? c <= 0 : c >= 0)
        return s.impl->corrupt(
            QStringLiteral("Die Schlüssel der Blattseite %1 sind nicht geordnet.").arg(s.leafOffset));
    return {};
}

Result<bool> stepForward(State& s) {
    if (auto failed = ensureLeaf(s).failure()) return *failed;
    const QByteArray key = s.key;
    const std::uint32_t recno = s.recno;
    Result<bool> r = false;
    if (s.index + 1 < int(s.leaf->entries.size())) {
        NodePtr leaf = std::move(s.leaf);
        setAt(s, std::move(leaf), s.index + 1);
        r = true;
    } else {
        r = moveRight(s);
    }
    if (r && *r)
        if (auto failed = checkOrder(s, key, recno, true).failure()) return *failed;
    return r;
}

Result<bool> stepBackward(State& s) {
    if (auto failed = ensureLeaf(s).failure()) return *failed;
    const QByteArray key = s.key;
    const std::uint32_t recno = s.recno;
    Result<bool> r = false;
    if (s.index > 0) {
        NodePtr leaf = std::move(s.leaf);
        setAt(s, std::move(leaf), s.index - 1);
        r = true;
    } else {
        r = moveLeft(s);
    }
    if (r && *r)
        if (auto failed = checkOrder(s, key, recno, false).failure()) return *failed;
    return r;
}

// After a change to the file: finds the entry again, or the one that now follows its place.
// Answers whether the very entry is still there.
Result<bool> relocate(State& s) {
    const QByteArray key = s.key;
    const std::uint32_t recno = s.recno;
    auto r = lowerBound(s, Target{Target::Exact, key, recno});
    if (!r) return r;
    return *r && s.key == key && s.recno == recno;
}

// One step in storage order; `forward` false goes backwards.
Result<bool> step(State& s, bool forward) {
    if (!s.at) return false;
    if (auto failed = checkTag(s).failure()) return *failed;
    if (s.generation != s.impl->generation) {
        auto exact = relocate(s);
        if (!exact) return exact;
        if (!*exact) {
            // Standing on the entry that followed the vanished one.
            if (forward) return s.at;
            if (!s.at) return storageLast(s);
            return stepBackward(s);
        }
    }
    return forward ? stepForward(s) : stepBackward(s);
}

}  // namespace

CdxCursor::CdxCursor(std::unique_ptr<State> s) : s_(std::move(s)) {}
CdxCursor::CdxCursor(CdxCursor&&) noexcept = default;
CdxCursor& CdxCursor::operator=(CdxCursor&&) noexcept = default;
CdxCursor::~CdxCursor() = default;

Result<bool> CdxCursor::first() { return s_->tagDef.descending ? storageLast(*s_) : storageFirst(*s_); }
Result<bool> CdxCursor::last() { return s_->tagDef.descending ? storageFirst(*s_) : storageLast(*s_); }
Result<bool> CdxCursor::next() { return step(*s_, !s_->tagDef.descending); }
Result<bool> CdxCursor::prev() { return step(*s_, s_->tagDef.descending); }

Result<bool> CdxCursor::seek(const QByteArray& keyIn, bool soft) {
    State& s = *s_;
    const QByteArray key = keyIn.left(s.tagDef.keyLength);
    Result<bool> positioned = false;
    if (!s.tagDef.descending) {
        positioned = lowerBound(s, Target{Target::Prefix, key, 0});
    } else {
        // The first match in descending order is the last one in storage order.
        auto upper = lowerBound(s, Target{Target::AfterPrefix, key, 0});
        if (!upper) return upper;
        positioned = *upper ? stepBackward(s) : storageLast(s);
    }
    if (!positioned) return positioned;
    const bool found = *positioned && comparePrefix(s.key, key) == 0;
    if (!found && !soft) setEnd(s);
    return found;
}

Result<bool> CdxCursor::seekEntry(const QByteArray& keyIn, std::uint32_t recordNumber) {
    State& s = *s_;
    const QByteArray key = s.tagDef.keyType == IndexKeyType::Character && keyIn.size() < s.tagDef.keyLength
                               ? characterKey(keyIn, s.tagDef.keyLength)
                               : keyIn;
    auto r = lowerBound(s, Target{Target::Exact, key, recordNumber});
    if (!r) return r;
    const bool found = *r && s.key == key && s.recno == recordNumber;
    if (!found) setEnd(s);
    return found;
}

bool CdxCursor::atEntry() const { return s_->at; }
const QByteArray& CdxCursor::key() const { return s_->key; }
std::uint32_t CdxCursor::recordNumber() const { return s_->at ? s_->recno : 0; }
const CdxTagSpec& CdxCursor::tagDef() const { return s_->tagDef; }

}  // namespace platform::xbase
