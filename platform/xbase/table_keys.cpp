// Index keys of records, and keeping every tag's entries in step with the records.
#include "platform/xbase/index_key.h"
#include "platform/xbase/table_impl.h"

namespace platform::xbase {

// The key of a record image for a tag; nullopt when the FOR condition excludes it.
Result<std::optional<QByteArray>> Table::Impl::keyOf(const TagRuntime& tag, const QByteArray& image, std::uint32_t r,
                                                     bool usePending) const {
    ImageRecord rec(*this, image, r, usePending);
    if (tag.condition.isValid()) {
        Result<bool> in = tag.condition.evaluateCondition(rec);
        if (auto failed = in.failure()) return *failed;
        if (!*in) return std::optional<QByteArray>();
    }
    if (tag.directField >= 0) {
        const DbfField& f = header.fields[static_cast<size_t>(tag.directField)];
        QByteArray key(image.constData() + f.offset, f.def.length);
        bool plain = true;
        if (tag.directUpper) {
            for (char& c : key) {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                else if (static_cast<unsigned char>(c) >= 0x80)
                    plain = false;  // the code page's own rules
            }
        }
        if (plain) return std::optional<QByteArray>(std::move(key));
    }
    Result<Value> v = tag.key.evaluate(rec);
    if (auto failed = v.failure()) return *failed;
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

// The entries of record r that change from `before` (null: none) to `after`.
Result<std::vector<Table::Impl::KeyMove>> Table::Impl::keyMoves(std::uint32_t r, const QByteArray* before,
                                                                const QByteArray& after, bool usePending) const {
    std::vector<KeyMove> moves;
    for (const TagRuntime& tag : tags) {
        std::optional<QByteArray> oldKey;
        if (before) {
            Result<std::optional<QByteArray>> k = keyOf(tag, *before, r, false);
            if (auto failed = k.failure()) return *failed;
            oldKey = *k;
        }
        Result<std::optional<QByteArray>> k = keyOf(tag, after, r, usePending);
        if (auto failed = k.failure()) return *failed;
        if (oldKey != *k) moves.push_back(KeyMove{&tag, std::move(oldKey), *k});
    }
    return moves;
}

// Moves the entries under the index lock (`locked`: the caller took it; released here).
// `appended`: r is a record appended here whose entries were pending since; if another process
// mended entries meanwhile (CdxFile::mendCount), it may have entered r as it was then, blank,
// and that entry goes.
Status Table::Impl::applyMoves(std::uint32_t r, const std::vector<KeyMove>& moves, bool appended, bool locked) {
    if (!locked) {
        const bool mended = appended && shared && mendsNow() != mendsAtAppend;
        if (moves.empty() && !mended) return Status::success();  // a change that moves no key needs no index lock
        Status st = lockIndex(true);
        if (!st.ok()) return st;
    }
    Status result;
    if (appended && shared && mendsNow() != mendsAtAppend) {  // under the lock: lockIndex() may have mended
        const QByteArray blank = blankRecord(header);
        for (const TagRuntime& tag : tags) {
            Result<std::optional<QByteArray>> was = keyOf(tag, blank, r, false);
            if (!was.ok()) {
                result = was.status();
                break;
            }
            std::optional<QByteArray> now;
            for (const KeyMove& m : moves)
                if (m.tag == &tag) now = m.to;
            if (!*was || *was == now) continue;
            Result<bool> removed = tag.file->removeKey(tag.tagDef.name, **was, r);
            if (!removed.ok()) {
                result = removed.status();
                break;
            }
        }
    }
    for (const KeyMove& m : moves) {
        if (!result.ok()) break;
        if (m.from) {
            Result<bool> removed = m.tag->file->removeKey(m.tag->tagDef.name, *m.from, r);
            if (!removed.ok()) {
                result = removed.status();
                break;
            }
        }
        if (m.to) {
            Result<bool> inserted = m.tag->file->insertKey(m.tag->tagDef.name, *m.to, r);
            if (!inserted.ok()) {
                result = inserted.status();
                break;
            }
        }
    }
    Status un = unlockIndex(true);
    cursorSynced = false;
    if (!result.ok()) return result;
    return un;
}

}  // namespace platform::xbase
