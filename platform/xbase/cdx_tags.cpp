// The tag directory: the tags of the file by name, and their removal.
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/codepage.h"

namespace platform::xbase {

using namespace cdx;

namespace cdx {

// Keeps a list of the file's tags in memory and answers questions by name from it. The directory
// is itself a B+ tree, reached through the header at offset 0, whose entries pair a tag's
// upper-cased name with the offset of its header in place of a record number. loadTags walks its
// leaves and builds the list; findTag and requireTag hand out pointers into it. setKeyType and
// removeTag finish a change by calling loadTags, which clears the list, so such a pointer must not
// be used after them.
QByteArray tagNameKey(const QString& name) { return characterKey(toWindows1252(name.toUpper()), kTagNameLength); }

}  // namespace cdx

// Takes knownCounter from the same read of the file header that opens the directory. A failure on
// the way leaves the list incomplete, so the status must be checked; reload keeps stale set in
// that case.
Status CdxFile::Impl::loadTags() {
    tags.clear();
    auto fh = readHeader(0);
    if (!fh) return fh.status();
    knownCounter = fh->counter;
    Tree dir;
    std::vector<Step> path;
    // A predicate that holds for every entry picks index 0 on each level, so the path ends at the
    // leftmost leaf.
    if (auto s = descend(
            dir, [](const Entry&) { return true; }, &path);
        !s)
        return s;
    Node leaf = *path.back().node;
    std::uint64_t guard = 0;
    while (true) {
        for (const Entry& e : leaf.entries) {
            auto h = readHeader(e.recno);
            if (!h) return h.status();
            Tag tag;
            tag.header = e.recno;
            tag.tagDef.name = fromWindows1252(e.key).trimmed();
            tag.tagDef.keyExpression = h->keyExpression;
            tag.tagDef.forExpression = h->forExpression;
            tag.tagDef.unique = h->options & kOptUnique;
            tag.tagDef.descending = h->descending;
            tag.tagDef.keyType = h->keyType;
            tag.tagDef.keyLength = h->keyLength;
            tag.tagDef.keyTypeRecorded = h->keyTypeRecorded;
            // A type given through setKeyType counts only where the header records none. It has to
            // be settled before the tree is set up below, since the fill byte follows from it.
            if (!h->keyTypeRecorded)
                if (auto it = keyTypes.find(e.recno); it != keyTypes.end()) tag.tagDef.keyType = it->second;
            tag.tree = Tree{e.recno, h->keyLength, keyFillByte(tag.tagDef.keyType), tag.tagDef.unique, h->descending};
            tags.push_back(tag);
        }
        if (leaf.right == kNone) break;
        // A chain of distinct leaves cannot be longer than the file has pages, so a longer walk
        // must be going in circles.
        if (++guard > pageCount()) return corrupt(QStringLiteral("Zyklus im Tag-Verzeichnis."));
        auto r = readNode(leaf.right, dir);
        if (!r) return r.status();
        // The link has to hold in both directions: the next page must be a leaf that names the
        // current one as its left neighbour.
        if (!r->leaf() || r->left != leaf.offset)
            return corrupt(
                QStringLiteral("Die Verkettung des Tag-Verzeichnisses bei Seite %1 ist falsch.").arg(leaf.right));
        leaf = std::move(r).value();
    }
    return {};
}

// Ignores case, and blanks around the name asked for. Gives a null pointer if there is no such
// tag; requireTag turns that into a failure with a message.
const CdxFile::Impl::Tag* CdxFile::Impl::findTag(const QString& name) const {
    for (const Tag& t : tags)
        if (t.tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

Result<const CdxFile::Impl::Tag*> CdxFile::Impl::requireTag(const QString& name) const {
    if (const Tag* t = findTag(name)) return t;
    return Status::failure(QStringLiteral("Die Indexdatei %1 hat keinen Tag %2.").arg(path, name));
}

// Only a character key may be shorter than the tag's key length. For length 10, a character key of
// 4 bytes goes through characterKey, while one of 12 bytes is refused; keys of other types must
// fit exactly.
Result<QByteArray> CdxFile::Impl::normaliseKey(const Tag& tag, const QByteArray& key) const {
    const int kl = tag.tagDef.keyLength;
    if (key.size() == kl) return key;
    if (tag.tagDef.keyType == IndexKeyType::Character && key.size() < kl) return characterKey(key, kl);
    return Status::failure(QStringLiteral("Der Schlüssel hat die Länge %1, der Tag %2 erwartet %3.")
                               .arg(QString::number(key.size()), tag.tagDef.name, QString::number(kl)));
}

QList<CdxTagSpec> CdxFile::tags() const {
    QList<CdxTagSpec> out;
    for (const auto& t : d_->tags) out.append(t.tagDef);
    return out;
}

std::optional<CdxTagSpec> CdxFile::tag(const QString& name) const {
    if (const auto* t = d_->findTag(name)) return t->tagDef;
    return std::nullopt;
}

// Supplies the type for a tag whose header records none. A recorded type cannot be changed: the
// same type succeeds without effect, another one fails.
Status CdxFile::setKeyType(const QString& name, IndexKeyType type) {
    auto tag = d_->requireTag(name);
    if (!tag) return tag.status();
    if ((*tag)->tagDef.keyTypeRecorded) {
        if ((*tag)->tagDef.keyType == type) return {};
        return Status::failure(
            QStringLiteral("Der Tag %1 hat den Schlüsseltyp %2.")
                .arg((*tag)->tagDef.name, QString(QChar::fromLatin1(static_cast<char>((*tag)->tagDef.keyType)))));
    }
    const int fixed = fixedKeyLength(type);
    // A fixed length of 0 means that the type prescribes none, and the tag's length is then taken
    // as it is.
    if (fixed && fixed != (*tag)->tagDef.keyLength)
        return Status::failure(
            QStringLiteral("Der Tag %1 hat die Schlüssellänge %2, passend zum Typ wären %3.")
                .arg((*tag)->tagDef.name, QString::number((*tag)->tagDef.keyLength), QString::number(fixed)));
    // The type is kept in memory under the header's offset and not written to the file; loadTags
    // picks it up from here whenever it builds the list again.
    d_->keyTypes[(*tag)->header] = type;
    ++d_->generation;
    d_->nodes.clear();  // decoded with the old fill byte
    return d_->loadTags();
}

// The directory goes out without the tag before its header and pages are freed: a kill in
// between leaves pages that nothing names (the next rebuild of the trees takes them), never a
// directory that names a freed header.
Status CdxFile::removeTag(const QString& name) {
    if (d_->readOnly)
        return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    auto tag = d_->requireTag(name);
    if (!tag) return tag.status();
    // A copy, because the pointer leads into the list that loadTags rebuilds at the end.
    const Impl::Tag t = **tag;
    Impl::HoldOdd hold(*d_);
    std::vector<std::uint32_t> pages;
    // The pages are gathered while the tree can still be walked from its header; releasing starts
    // only after the directory is written back.
    d_->collectPages(t.tree, &pages);
    // Entries are matched by key and record number together, so the header's offset must be given
    // along with the name.
    auto removed = d_->remove(Tree{}, tagNameKey(t.tagDef.name), t.header);
    if (!removed) return removed.status();
    if (!*removed) return d_->corrupt(QStringLiteral("Der Tag %1 fehlt im Tag-Verzeichnis.").arg(t.tagDef.name));
    ++d_->generation;
    if (auto s = d_->writeBack(); !s) return s;
    // collectPages lists the pages of the tree only; the two pages of the header are added here.
    pages.push_back(t.header);
    pages.push_back(t.header + kPageSize);
    for (std::uint32_t p : pages)
        if (auto s = d_->release(p); !s) return s;
    return d_->loadTags();
}

namespace {

// An expression's text as it indexes: blanks outside quotes dropped, letters upper-cased
// outside quotes (names and functions of xBase ignore case, literals do not).
QString normalisedExpression(const QString& text) {
    QString out;
    out.reserve(text.size());
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            out += c;
            if (c == quote) quote = QChar();
            continue;
        }
        // The opening mark sets quote first and is then copied like any other character. Thus
        // trim( Name ) + 'a b' becomes TRIM(NAME)+'a b'. A square bracket opens a literal too,
        // closed by its counterpart.
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            quote = QChar(u']');
        if (c.isSpace()) continue;
        out += quote.isNull() ? c.toUpper() : c;
    }
    return out;
}

}  // namespace

// Compares what shapes the index. Whether the type is recorded in the header plays no part, so a
// type supplied by setKeyType counts like a recorded one.
bool sameTagDefinition(const CdxTagSpec& a, const CdxTagSpec& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0 && a.keyType == b.keyType && a.keyLength == b.keyLength &&
           a.unique == b.unique && a.descending == b.descending &&
           normalisedExpression(a.keyExpression) == normalisedExpression(b.keyExpression) &&
           normalisedExpression(a.forExpression) == normalisedExpression(b.forExpression);
}

}  // namespace platform::xbase
