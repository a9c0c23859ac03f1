// Index keys of records, and keeping every tag's entries in step with the records.
#include "platform/xbase/index_key.h"
#include "platform/xbase/table_impl.h"

namespace platform::xbase {

// The key of a record image for a tag; nullopt when the FOR condition excludes it.
Result<std::optional<QByteArray>> Table::Impl::keyOf(const TagRuntime& tag, const QByteArray& image,
                                                     std::uint32_t r, bool usePending) const {
    ImageRecord rec(*this, image, r, usePending);
    if (tag.condition.isValid()) {
        Result<bool> in = tag.condition.evaluateCondition(rec);
        if (!in.ok()) return in.status();
        if (!*in) return std::optional<QByteArray>();
    }
    if (tag.directField >= 0) {
        const DbfField& f = header.fields[static_cast<size_t>(tag.directField)];
        QByteArray key(image.constData() + f.offset, f.def.length);
        bool plain = true;
        if (tag.directUpper) {
            for (char& c : key) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                else if (static_cast<unsigned char>(c) >= 0x80) plain = false;  // the code page's own rules
            }
        }
        if (plain) return std::optional<QByteArray>(std::move(key));
    }
    Result<Value> v = tag.key.evaluate(rec);
    if (!v.ok()) return v.status();
    return std::optional<QByteArray>(keyBytes(tag.tagDef, *v, true));
}

QByteArray Table::Impl::keyBytes(const CdxTagSpec& tagDef, const Value& v, bool pad) {
    switch (tagDef.keyType) {
    case IndexKeyType::Character: {
        QByteArray bytes = toWindows1252(v.isText() ? v.textValue() : v.toDisplayText());
        if (pad) return characterKey(bytes, tagDef.keyLength);
        if (bytes.size() > tagDef.keyLength) bytes.truncate(tagDef.keyLength);
        return bytes;
    }
    case IndexKeyType::Numeric: return numericKey(v.numberValue());
    case IndexKeyType::Date: return dateKey(v.dateValue());
    case IndexKeyType::Logical: return logicalKey(v.logicalValue());
    }
    return {};
}

// Moves the index entries of record r from `before` (null: none) to `after`.
Status Table::Impl::updateKeys(std::uint32_t r, const QByteArray* before, const QByteArray& after, bool usePending) {
    if (tags.empty()) return Status::success();
    // The keys first: a change that moves no key (a field no tag reads) needs no index lock.
    struct Move {
        TagRuntime* tag;
        std::optional<QByteArray> from, to;
    };
    std::vector<Move> moves;
    for (TagRuntime& tag : tags) {
        std::optional<QByteArray> oldKey;
        if (before) {
            Result<std::optional<QByteArray>> k = keyOf(tag, *before, r, false);
            if (!k.ok()) return k.status();
            oldKey = *k;
        }
        Result<std::optional<QByteArray>> k = keyOf(tag, after, r, usePending);
        if (!k.ok()) return k.status();
        if (oldKey != *k) moves.push_back(Move{&tag, std::move(oldKey), *k});
    }
    if (moves.empty()) return Status::success();
    Status st = lockIndex(true);
    if (!st.ok()) return st;
    Status result;
    for (const Move& m : moves) {
        if (m.from) {
            Result<bool> removed = m.tag->file->removeKey(m.tag->tagDef.name, *m.from, r);
            if (!removed.ok()) { result = removed.status(); break; }
        }
        if (m.to) {
            Result<bool> inserted = m.tag->file->insertKey(m.tag->tagDef.name, *m.to, r);
            if (!inserted.ok()) { result = inserted.status(); break; }
        }
    }
    Status un = unlockIndex(true);
    cursorSynced = false;
    if (!result.ok()) return result;
    return un;
}

}  // namespace platform::xbase
