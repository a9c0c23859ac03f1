// The B+ tree of a tag: descending to a key, inserting and removing entries with the splits and
// merges they take, and the pages a tree holds.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/cdx_leaf_format.h"

#include <algorithm>
#include <unordered_set>

namespace platform::xbase {

using namespace cdx;
using byte_order::readLe16;

// Finds, adds and removes entries in a B+ tree whose pages are Nodes, reached through the root
// named in a header. descend goes from the root to a leaf and notes page and index of each level
// in a path; pathToEntry adds copies of those nodes. insert and remove change the leaf copy and
// then go back up the path, writing each page they touch and adjusting the parent's entry, until
// nothing above is affected. Each parent entry carries the greatest key and record number of its
// child, which is what descend steers by.
Status CdxFile::Impl::descend(const Tree& t, const std::function<bool(const Entry&)>& geq, std::vector<Step>* path,
                              std::uint32_t* rawLeaf) {
    path->clear();
    auto root = rootOf(t);
    if (!root) return root.status();
    std::uint32_t off = *root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        for (const Step& s : *path)
            if (s.node->offset == off)
                return corrupt(QStringLiteral("Zyklus in den Seitenverweisen bei Seite %1.").arg(off));
        // An interior page decoded before is taken as it is, without a look at the raw page.
        const auto known = nodes.find(off);
        // A decoded page counts only if it was decoded with this tree's key length and fill byte,
        // since both shape the keys read from it.
        const bool knownInterior = known != nodes.end() && known->second.keyLength == t.keyLength &&
                                   known->second.fill == t.fill && !known->second.node->leaf();
        // A caller that passes rawLeaf wants the leaf's offset only: the walk stops before
        // decoding the leaf, and path then holds just the interior pages.
        if (rawLeaf && !knownInterior) {
            if (auto s = checkOffset(off); !s) return s;
            auto p = page(off);
            if (!p) return p.status();
            if (readLe16(*p) & kAttrLeaf) {
                *rawLeaf = off;
                return {};
            }
        }
        NodePtr n;
        if (knownInterior) {
            n = known->second.node;
        } else {
            auto decoded = node(off, t);
            if (!decoded) return decoded.status();
            n = std::move(decoded).value();
        }
        const auto& es = n->entries;
        // Binary search for the first entry where geq holds. The predicate must be false up to
        // some entry and true from there on, or the result means nothing.
        auto it = std::partition_point(es.begin(), es.end(), [&](const Entry& e) { return !geq(e); });
        int index = int(it - es.begin());
        if (n->leaf()) {
            path->push_back({std::move(n), index});
            return {};
        }
        if (es.empty()) return corrupt(QStringLiteral("Die innere Seite %1 hat keine Schlüssel.").arg(off));
        // A key beyond the greatest one goes to the last child. With parent keys 20, 40 and 60,
        // key 40 leads to index 1, while 70 gives index 3, which is brought back to 2.
        if (index == int(es.size())) index = int(es.size()) - 1;
        off = es[index].child;
        path->push_back({std::move(n), index});
    }
    return corrupt(QStringLiteral("Der Indexbaum ist tiefer als %1 Ebenen.").arg(kMaxDepth));
}

Status CdxFile::Impl::pathToEntry(const Tree& t, const QByteArray& key, std::uint32_t recno, std::vector<Step>* path,
                                  std::vector<Node>* nodes) {
    if (auto s = descend(
            t, [&](const Entry& e) { return compareEntries(e.key, e.recno, key, recno) >= 0; }, path);
        !s)
        return s;
    nodes->clear();
    // nodes[level] is a copy of the page in path[level]. insert and remove change the copies, so
    // the nodes held by the path stay as they were read.
    for (const Step& st : *path) nodes->push_back(*st.node);
    return {};
}

Result<bool> CdxFile::Impl::insert(const Tree& t, const QByteArray& key, std::uint32_t recno) {
    std::vector<Step> path;
    // In a unique tag the key alone decides: an entry with the same key stops the insertion even
    // if its record number differs.
    if (t.unique) {
        if (auto failed = descend(
                              t, [&](const Entry& e) { return compareKeys(e.key, key) >= 0; }, &path)
                              .failure())
            return *failed;
        const Step& leaf = path.back();
        if (leaf.index < int(leaf.node->entries.size())) {
            // The entry found is the first one not below the key, so if it differs, the key is not
            // in the tree.
            if (leaf.node->entries[leaf.index].key == key) return false;
        } else if (leaf.node->right != kNone) {
            // The search ended behind the last entry of this leaf, so an equal key could only open
            // the leaf to its right.
            auto r = node(leaf.node->right, t);
            if (auto failed = r.failure()) return *failed;
            if (!(*r)->entries.empty() && (*r)->entries.front().key == key) return false;
        }
    }
    std::vector<Node> nodes;
    if (auto failed = pathToEntry(t, key, recno, &path, &nodes).failure()) return *failed;
    {
        const int at = path.back().index;
        auto& es = nodes.back().entries;
        if (at < int(es.size()) && es[at].key == key && es[at].recno == recno)
            return false;  // the very entry is there already
        // The index is that of the first entry not below (key, recno), so inserting there keeps
        // the order.
        es.insert(es.begin() + at, Entry{key, recno, 0});
    }
    ++generation;
    // Rewrite the path bottom-up: a node that overflows is split in two, the new right half
    // goes into the parent beside it; every parent entry carries the greatest key of its child.
    bool split = false;
    // leftMax describes the child that kept its offset, rightMax the new page beside it; rightMax
    // counts only while split is set.
    Entry leftMax, rightMax;
    for (int level = int(path.size()) - 1; level >= 0; --level) {
        Node& n = nodes[level];
        if (level < int(path.size()) - 1) {
            const int i = path[level].index;
            // The child kept its greatest entry and did not split: nothing above changes.
            if (!split && n.entries[i].recno == leftMax.recno && n.entries[i].key == leftMax.key) break;
            n.entries[i].key = leftMax.key;
            n.entries[i].recno = leftMax.recno;
            // The entry at i keeps its child offset, as the left half stays on its page. If child
            // 1 under keys 20, 40, 60 splits into halves ending at 30 and 40, the parent then
            // holds 20, 30, 40, 60.
            if (split) n.entries.insert(n.entries.begin() + i + 1, rightMax);
        }
        split = false;
        if (fits(n, t)) {
            if (auto failed = writeNode(n, t).failure()) return *failed;
            leftMax = Entry{n.entries.back().key, n.entries.back().recno, n.offset};
            continue;
        }
        // Split where both halves fit, as near the middle (by bytes for leaves) as possible.
        const std::size_t count = n.entries.size();
        std::size_t cut = count / 2;
        if (n.leaf()) {
            // The middle of a leaf is sought by encoded size. If the first 1, 2, 3, 4 and 5
            // entries take 100, 200, 300, 400 and 500 bytes, the third is the first to reach half
            // of 500, and cut becomes 2.
            const int total = leafSize(n.entries, 0, count, t.keyLength, t.fill);
            int acc = 0;
            for (std::size_t i = 0; i < count; ++i) {
                acc = leafSize(n.entries, 0, i + 1, t.keyLength, t.fill);
                if (acc * 2 >= total) {
                    cut = std::max<std::size_t>(1, i);
                    break;
                }
            }
            // A cut will do only if it leaves no half empty and each half fits the data area of a
            // leaf.
            auto ok = [&](std::size_t c) {
                return c > 0 && c < count && leafSize(n.entries, 0, c, t.keyLength, t.fill) <= kLeafDataSize &&
                       leafSize(n.entries, c, count, t.keyLength, t.fill) <= kLeafDataSize;
            };
            std::size_t found = 0;
            // Tries cuts outwards from the middle, the left one first: for cut 5 the order is 5,
            // 4, 6, 3, 7. Since 0 is never a valid cut, it can stand for none found.
            for (std::size_t d = 0; d < count && !found; ++d) {
                if (cut >= d && ok(cut - d))
                    found = cut - d;
                else if (ok(cut + d))
                    found = cut + d;
            }
            // Only the leaf, the first level handled, can get here, so no page has been written
            // for this insertion yet.
            if (!found) return Status::failure(QStringLiteral("Interner Fehler: Blattseite lässt sich nicht teilen."));
            cut = found;
        }
        auto newOff = allocate();
        if (auto failed = newOff.failure()) return *failed;
        Node right;
        right.offset = *newOff;
        // Both halves drop the root mark, as a new root is put above them; wasRoot keeps the
        // answer before the mark goes.
        right.attr = n.attr & ~kAttrRoot;
        right.left = n.offset;
        right.right = n.right;
        right.entries.assign(std::make_move_iterator(n.entries.begin() + cut),
                             std::make_move_iterator(n.entries.end()));
        n.entries.resize(cut);
        const bool wasRoot = n.root();
        n.attr &= ~kAttrRoot;
        n.right = right.offset;
        // The new page stands between n and its former right neighbour, so that neighbour must now
        // name the new page as its left one. This holds on interior levels too.
        if (right.right != kNone) {
            auto rr = readNode(right.right, t);
            if (auto failed = rr.failure()) return *failed;
            rr.value().left = right.offset;
            if (auto failed = writeNode(*rr, t).failure()) return *failed;
        }
        if (auto failed = writeNode(n, t).failure()) return *failed;
        if (auto failed = writeNode(right, t).failure()) return *failed;
        leftMax = Entry{n.entries.back().key, n.entries.back().recno, n.offset};
        rightMax = Entry{right.entries.back().key, right.entries.back().recno, right.offset};
        split = true;
        // The old root keeps its page and becomes the left child, so the tree grows by one level
        // at the top. The header is switched over only once the new root is written.
        if (wasRoot) {
            auto rootOff = allocate();
            if (auto failed = rootOff.failure()) return *failed;
            Node root;
            root.offset = *rootOff;
            root.attr = kAttrRoot;
            root.entries = {leftMax, rightMax};
            if (auto failed = writeNode(root, t).failure()) return *failed;
            if (auto failed = setRoot(t, root.offset).failure()) return *failed;
        }
    }
    return true;
}

Result<bool> CdxFile::Impl::remove(const Tree& t, const QByteArray& key, std::uint32_t recno) {
    std::vector<Step> path;
    std::vector<Node> nodes;
    if (auto failed = pathToEntry(t, key, recno, &path, &nodes).failure()) return *failed;
    {
        const int at = path.back().index;
        auto& es = nodes.back().entries;
        // Both key and record number must match; otherwise the result is false and nothing has
        // been changed.
        if (at >= int(es.size()) || es[at].key != key || es[at].recno != recno) return false;
        es.erase(es.begin() + at);
    }
    ++generation;
    // What the level below asks of its parent entry at path[level].index.
    enum class Change { Update, Drop, MergedRight, MergedLeft } change = Change::Update;
    Entry childMax;
    // Sets one link of a neighbouring page, its left one if setLeft, else its right one. kNone
    // means there is no neighbour on that side.
    auto relink = [&](std::uint32_t off, bool setLeft, std::uint32_t to) -> Status {
        if (off == kNone) return {};
        auto sib = readNode(off, t);
        if (!sib) return sib.status();
        (setLeft ? sib.value().left : sib.value().right) = to;
        return writeNode(*sib, t);
    };
    for (int level = int(path.size()) - 1; level >= 0; --level) {
        Node& n = nodes[level];
        if (level < int(path.size()) - 1) {
            const int i = path[level].index;
            // The child kept its greatest entry: nothing above changes.
            if (change == Change::Update && n.entries[i].recno == childMax.recno && n.entries[i].key == childMax.key)
                break;
            switch (change) {
            case Change::Update:
                n.entries[i].key = childMax.key;
                n.entries[i].recno = childMax.recno;
                break;
            // The child is gone, so its entry goes without a replacement. This may leave the
            // parent empty as well, which is handled further down like an empty leaf.
            case Change::Drop: n.entries.erase(n.entries.begin() + i); break;
            case Change::MergedRight:  // child i absorbed child i+1
                // With parent keys 20, 40, 60 and i = 1, the child now reaches up to 60: entry 1
                // becomes 60, the old entry 2 goes, and 20, 60 remain.
                n.entries[i].key = childMax.key;
                n.entries[i].recno = childMax.recno;
                n.entries.erase(n.entries.begin() + i + 1);
                break;
            case Change::MergedLeft:  // child i-1 absorbed child i
                // With the same keys and i = 1, the left neighbour now ends at 40: entry 0 becomes
                // 40 and entry 1 goes, leaving 40, 60.
                n.entries[i - 1].key = childMax.key;
                n.entries[i - 1].recno = childMax.recno;
                n.entries.erase(n.entries.begin() + i);
                break;
            }
        }
        // The request from below is dealt with; unless this level asks for something else, its own
        // parent only gets a new greatest entry.
        change = Change::Update;
        if (level == 0) {
            // The root: an interior root with one child gives way to that child.
            Node* root = &n;
            Node child;
            int guard = 0;
            // One removal can leave several levels with a single child, hence a loop. root may
            // already point at child, so its offset is released before child is overwritten.
            while (!root->leaf() && root->entries.size() == 1 && guard++ < kMaxDepth) {
                auto c = readNode(root->entries.front().child, t);
                if (auto failed = c.failure()) return *failed;
                if (auto failed = release(root->offset).failure()) return *failed;
                child = std::move(c).value();
                child.attr |= kAttrRoot;
                // A root has no neighbours; links left over from its time as a child must not
                // survive.
                child.left = child.right = kNone;
                root = &child;
            }
            if (!root->leaf() && root->entries.empty()) {  // nothing left: an empty leaf root
                root->attr = kAttrRoot | kAttrLeaf;
            }
            if (auto failed = writeNode(*root, t).failure()) return *failed;
            // The header needs changing only if another page became the root, and that page has
            // been written by now.
            if (root->offset != n.offset)
                if (auto failed = setRoot(t, root->offset).failure()) return *failed;
            break;
        }
        Node& parent = nodes[level - 1];
        const int pi = path[level - 1].index;
        // An empty page has no greatest key to give its parent. Its neighbours are linked to each
        // other before it is released, so the chain stays whole.
        if (n.entries.empty()) {
            if (auto failed = relink(n.left, false, n.right).failure()) return *failed;
            if (auto failed = relink(n.right, true, n.left).failure()) return *failed;
            if (auto failed = release(n.offset).failure()) return *failed;
            change = Change::Drop;
            continue;
        }
        // Less than a third counts as underfull: by encoded bytes for a leaf, by number of entries
        // for an interior page. With room for 30 entries, a page of 9 is underfull and one of 10
        // is not.
        const bool underfull = n.leaf()
                                   ? leafSize(n.entries, 0, n.entries.size(), t.keyLength, t.fill) < kLeafDataSize / 3
                                   : int(n.entries.size()) < interiorCapacity(t.keyLength) / 3;
        if (underfull && parent.entries.size() > 1) {
            // The right neighbour is preferred and the left one serves for the last child. Since
            // the parent has more than one entry, one of them exists under the same parent.
            const bool withRight = pi + 1 < int(parent.entries.size());
            auto sib = readNode(parent.entries[withRight ? pi + 1 : pi - 1].child, t);
            if (auto failed = sib.failure()) return *failed;
            Node& leftNode = withRight ? n : sib.value();
            Node& rightNode = withRight ? sib.value() : n;
            // The merged page keeps the offset of the left one in either case, so the parent's
            // entry for the left child still points to the right place.
            Node merged = leftNode;
            merged.entries.insert(merged.entries.end(), rightNode.entries.begin(), rightNode.entries.end());
            merged.right = rightNode.right;
            if (leftNode.leaf() == rightNode.leaf() && fits(merged, t)) {
                if (auto failed = relink(rightNode.right, true, merged.offset).failure()) return *failed;
                if (auto failed = release(rightNode.offset).failure()) return *failed;
                if (auto failed = writeNode(merged, t).failure()) return *failed;
                childMax = Entry{merged.entries.back().key, merged.entries.back().recno, merged.offset};
                change = withRight ? Change::MergedRight : Change::MergedLeft;
                continue;
            }
        }
        // Reached also by an underfull page whose neighbour has no room for its entries: it is
        // simply written as it is, so pages below a third can remain in the tree.
        if (auto failed = writeNode(n, t).failure()) return *failed;
        childMax = Entry{n.entries.back().key, n.entries.back().recno, n.offset};
    }
    return true;
}

// Appends the pages of a tree, root included but header not, to pages. It reports no errors: an
// unreadable page is passed over together with whatever only it leads to, and an unreadable root
// leaves the list as it was.
void CdxFile::Impl::collectPages(const Tree& t, std::vector<std::uint32_t>* pages) {
    auto root = rootOf(t);
    if (!root) return;
    std::vector<std::uint32_t> todo{*root};
    const std::uint64_t bound = pageCount();
    std::unordered_set<std::uint32_t> seen;
    while (!todo.empty() && pages->size() <= bound) {
        const std::uint32_t off = todo.back();
        todo.pop_back();
        // A page reached twice is taken once; in a damaged tree this also ends cycles and keeps a
        // page from being released twice.
        if (!seen.insert(off).second) continue;
        auto n = readNode(off, t);
        if (!n) continue;
        pages->push_back(off);
        if (!n->leaf())
            for (const Entry& e : n->entries) todo.push_back(e.child);
    }
}

// Gives false without a change if the entry is already there or, in a unique tag, if the key is. A
// key of the wrong length and record number 0 are failures instead.
Result<bool> CdxFile::insertKey(const QString& tagName, const QByteArray& key, std::uint32_t recordNumber) {
    if (d_->readOnly)
        return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    auto tag = d_->requireTag(tagName);
    if (auto failed = tag.failure()) return *failed;
    auto k = d_->normaliseKey(**tag, key);
    if (auto failed = k.failure()) return *failed;
    if (recordNumber == 0)
        return Status::failure(QStringLiteral("Datensatznummer 0 im Tag %1.").arg((*tag)->tagDef.name));
    return d_->insert((*tag)->tree, *k, recordNumber);
}

Result<bool> CdxFile::removeKey(const QString& tagName, const QByteArray& key, std::uint32_t recordNumber) {
    if (d_->readOnly)
        return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    auto tag = d_->requireTag(tagName);
    if (auto failed = tag.failure()) return *failed;
    auto k = d_->normaliseKey(**tag, key);
    if (auto failed = k.failure()) return *failed;
    // False means that no entry has exactly this key and record number; the caller can tell it
    // from a failure by the status.
    return d_->remove((*tag)->tree, *k, recordNumber);
}

}  // namespace platform::xbase
