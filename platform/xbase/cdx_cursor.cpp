// Cursors: positions in a tag, in storage (ascending) order underneath; a descending tag's
// cursor runs the same walks the other way round.
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/cdx_internal.h"

namespace platform::xbase {

using namespace cdx;

namespace {

using State = CdxCursor::State;

void setEnd(State& s) {
    s.at = false;
    s.key.clear();
    s.recno = 0;
    s.leaf = Node();
    s.index = 0;
}

void setAt(State& s, Node leaf, int index) {
    s.leaf = std::move(leaf);
    s.index = index;
    s.at = true;
    s.key = s.leaf.entries[index].key;
    s.recno = s.leaf.entries[index].recno;
    s.generation = s.impl->generation;
}

// From the end of s.leaf to the first entry of the next leaf that has one.
Result<bool> moveRight(State& s) {
    std::uint32_t prev = s.leaf.offset;
    std::uint32_t off = s.leaf.right;
    for (std::uint64_t n = 0; off != kNone; ++n) {
        if (n > s.impl->pageCount()) return s.impl->corrupt(QStringLiteral("Zyklus in der Blattverkettung."));
        auto node = s.impl->readNode(off, s.tree);
        if (!node) return node.status();
        if (!node->leaf() || node->left != prev)
            return s.impl->corrupt(QStringLiteral("Die Verkettung der Blattseite %1 ist falsch.").arg(off));
        if (!node->entries.empty()) {
            setAt(s, std::move(node).value(), 0);
            return true;
        }
        prev = off;
        off = node->right;
    }
    setEnd(s);
    return false;
}

Result<bool> moveLeft(State& s) {
    std::uint32_t prev = s.leaf.offset;
    std::uint32_t off = s.leaf.left;
    for (std::uint64_t n = 0; off != kNone; ++n) {
        if (n > s.impl->pageCount()) return s.impl->corrupt(QStringLiteral("Zyklus in der Blattverkettung."));
        auto node = s.impl->readNode(off, s.tree);
        if (!node) return node.status();
        if (!node->leaf() || node->right != prev)
            return s.impl->corrupt(QStringLiteral("Die Verkettung der Blattseite %1 ist falsch.").arg(off));
        if (!node->entries.empty()) {
            const int last = int(node->entries.size()) - 1;
            setAt(s, std::move(node).value(), last);
            return true;
        }
        prev = off;
        off = node->left;
    }
    setEnd(s);
    return false;
}

// The first entry for which geq holds (storage order), or the end.
Result<bool> lowerBound(State& s, const std::function<bool(const Entry&)>& geq) {
    std::vector<CdxFile::Impl::Step> path;
    if (auto st = s.impl->descend(s.tree, geq, &path); !st) return st;
    auto& leaf = path.back();
    if (leaf.index < int(leaf.node.entries.size())) {
        setAt(s, std::move(leaf.node), leaf.index);
        return true;
    }
    s.leaf = std::move(leaf.node);
    s.generation = s.impl->generation;
    return moveRight(s);
}

Result<bool> storageFirst(State& s) { return lowerBound(s, [](const Entry&) { return true; }); }

Result<bool> storageLast(State& s) {
    std::vector<CdxFile::Impl::Step> path;
    if (auto st = s.impl->descend(s.tree, [](const Entry&) { return false; }, &path); !st) return st;
    auto& leaf = path.back();
    if (!leaf.node.entries.empty()) {
        const int last = int(leaf.node.entries.size()) - 1;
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
        return s.impl->corrupt(QStringLiteral("Die Schlüssel der Blattseite %1 sind nicht geordnet.").arg(s.leaf.offset));
    return {};
}

Result<bool> stepForward(State& s) {
    const QByteArray key = s.key;
    const std::uint32_t recno = s.recno;
    Result<bool> r = false;
    if (s.index + 1 < int(s.leaf.entries.size())) {
        Node leaf = std::move(s.leaf);
        setAt(s, std::move(leaf), s.index + 1);
        r = true;
    } else {
        r = moveRight(s);
    }
    if (r && *r)
        if (auto st = checkOrder(s, key, recno, true); !st) return st;
    return r;
}

Result<bool> stepBackward(State& s) {
    const QByteArray key = s.key;
    const std::uint32_t recno = s.recno;
    Result<bool> r = false;
    if (s.index > 0) {
        Node leaf = std::move(s.leaf);
        setAt(s, std::move(leaf), s.index - 1);
        r = true;
    } else {
        r = moveLeft(s);
    }
    if (r && *r)
        if (auto st = checkOrder(s, key, recno, false); !st) return st;
    return r;
}

// After a change to the file: finds the entry again, or the one that now follows its place.
// Answers whether the very entry is still there.
Result<bool> relocate(State& s) {
    const QByteArray key = s.key;
    const std::uint32_t recno = s.recno;
    auto r = lowerBound(s, [&](const Entry& e) { return compareEntries(e.key, e.recno, key, recno) >= 0; });
    if (!r) return r;
    return *r && s.key == key && s.recno == recno;
}

// One step in storage order; `forward` false goes backwards.
Result<bool> step(State& s, bool forward) {
    if (!s.at) return false;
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

Result<bool> CdxCursor::first() { return s_->spec.descending ? storageLast(*s_) : storageFirst(*s_); }
Result<bool> CdxCursor::last() { return s_->spec.descending ? storageFirst(*s_) : storageLast(*s_); }
Result<bool> CdxCursor::next() { return step(*s_, !s_->spec.descending); }
Result<bool> CdxCursor::prev() { return step(*s_, s_->spec.descending); }

Result<bool> CdxCursor::seek(const QByteArray& keyIn, bool soft) {
    State& s = *s_;
    const QByteArray key = keyIn.left(s.spec.keyLength);
    const qsizetype m = key.size();
    auto prefixCmp = [&](const Entry& e) { return compareKeys(e.key.left(m), key); };
    Result<bool> positioned = false;
    if (!s.spec.descending) {
        positioned = lowerBound(s, [&](const Entry& e) { return prefixCmp(e) >= 0; });
    } else {
        // The first match in descending order is the last one in storage order.
        auto upper = lowerBound(s, [&](const Entry& e) { return prefixCmp(e) > 0; });
        if (!upper) return upper;
        positioned = *upper ? stepBackward(s) : storageLast(s);
    }
    if (!positioned) return positioned;
    const bool found = *positioned && compareKeys(s.key.left(m), key) == 0;
    if (!found && !soft) setEnd(s);
    return found;
}

Result<bool> CdxCursor::seekEntry(const QByteArray& key, std::uint32_t recordNumber) {
    State& s = *s_;
    auto r = lowerBound(s, [&](const Entry& e) { return compareEntries(e.key, e.recno, key, recordNumber) >= 0; });
    if (!r) return r;
    const bool found = *r && s.key == key && s.recno == recordNumber;
    if (!found) setEnd(s);
    return found;
}

bool CdxCursor::atEntry() const { return s_->at; }
const QByteArray& CdxCursor::key() const { return s_->key; }
std::uint32_t CdxCursor::recordNumber() const { return s_->at ? s_->recno : 0; }
const CdxTagSpec& CdxCursor::spec() const { return s_->spec; }

}  // namespace platform::xbase
