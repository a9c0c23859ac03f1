// Moving the record pointer: GO TOP, GO BOTTOM, GOTO, SKIP and SEEK, in natural order or by
// the controlling order, past the records that SET DELETED and the filter hide.
#include "platform/xbase/index_key.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/table_index_reads.h"

#include <atomic>

namespace platform::xbase {
namespace {

// Moves write pending edits out with flush() first, because arriving at another record replaces
// the buffer. With a controlling tag a step walks an index cursor inside readIndexes(); without
// one it reads records by number. Both paths read a candidate into scratch, ask visible(), and
// make it current only when it passes. Running out forwards ends on the blank phantom record past
// the last one, running out backwards sets BOF. cursorSynced says whether the cursor may still
// stand for recno, so code that moves one without the other has to clear it.
std::atomic<bool> g_hideDeleted{false};

}  // namespace

using internal::keyTypeOfValue;

// The setting is one for the whole process, not per table. Changing it moves no record pointer: a
// deleted record that is current stays so until the next move.
void Table::setHideDeleted(bool hide) { g_hideDeleted.store(hide); }
bool Table::hideDeleted() { return g_hideDeleted.load(); }

// Drops unsaved edits and pending memos without writing them, so callers flush first. original is
// set along with buffer, so the blank record does not look edited.
void Table::Impl::setPhantom() {
    atEof = true;
    recno = count + 1;
    buffer = blankRecord(header);
    original = buffer;
    pendingMemos.clear();
    dirty = false;
}

// Reads into scratch first, so a failed read leaves the current record and its buffer as they
// were. Neither the filter nor the deleted flag is asked here.
Status Table::Impl::load(std::uint32_t r) {
    Status st = readRecordInto(r, scratch);
    if (!st.ok()) return st;
    setCurrent(r, scratch);
    return Status::success();
}

// Judges the image handed in, not the current record, so a candidate can be refused before it
// replaces anything. A filter that fails to evaluate ends the move with its error instead of
// counting as hidden.
inline Result<bool> Table::Impl::visible(const QByteArray& image, std::uint32_t r) const {
    if (g_hideDeleted.load() && recordDeleted(image.constData())) return false;
    if (filterExpr.isValid()) {
        ImageRecord rec(*this, image, r, false);
        Result<bool> ok = filterExpr.evaluateCondition(rec);
        if (auto failed = ok.failure()) return *failed;
        return *ok;
    }
    return true;
}

// Natural order: the first visible record from r in direction dir (+1/-1), made the
// current one; 0 when none.
Result<std::uint32_t> Table::Impl::scanNatural(std::int64_t r, int dir) {
    // r is signed and 64 bits wide so that it can step off either end: going back from record 1
    // gives 0, which ends the loop instead of wrapping round.
    for (; r >= 1 && r <= static_cast<std::int64_t>(count); r += dir) {
        Status st = readRecordInto(static_cast<std::uint32_t>(r), scratch);
        if (auto failed = st.failure()) return *failed;
        Result<bool> v = visible(scratch, static_cast<std::uint32_t>(r));
        if (auto failed = v.failure()) return *failed;
        if (*v) {
            setCurrent(static_cast<std::uint32_t>(r), scratch);
            return static_cast<std::uint32_t>(r);
        }
    }
    return std::uint32_t{0};
}

// The key is cut to the length of the scope value, so a bottom of "M" still admits "MZ". A
// descending tag runs from high to low, hence the sign: with a top of "P", "K" is in scope and "R"
// is not.
inline bool Table::Impl::inScope(const QByteArray& key, const CdxTagSpec& tagDef) const {
    const int sign = tagDef.descending ? -1 : 1;
    if (hasScopeTop && sign * compareKeys(key.left(scopeTop.size()), scopeTop) < 0) return false;
    if (hasScopeBottom && sign * compareKeys(key.left(scopeBottom.size()), scopeBottom) > 0) return false;
    return true;
}

// Needs a controlling tag; callers check controlling() before they come here. A new cursor stands
// for no record yet, so cursorSynced is cleared.
inline Status Table::Impl::ensureCursor() {
    if (cursor) return Status::success();
    TagRuntime* tag = controlling();
    Result<CdxCursor> c = tag->file->cursor(tag->tagDef.name);
    if (!c.ok()) return c.status();
    cursor.emplace(std::move(c).value());
    cursorSynced = false;
    return Status::success();
}

// Places the cursor on the current record's entry, or where it would be.
inline Status Table::Impl::syncCursor() {
    Status st = ensureCursor();
    if (!st.ok()) return st;
    // The flag alone is not enough: it is also set below when the cursor only stands near the
    // record, so the entry's record number is compared as well.
    if (cursorSynced && cursor->atEntry() && cursor->recordNumber() == recno) return Status::success();
    TagRuntime* tag = controlling();
    // The key comes from original, not from buffer, which may differ from it while the record is
    // being edited.
    Result<std::optional<QByteArray>> key = keyOf(*tag, original, recno, false);
    if (!key.ok()) return key.status();
    if (*key) {
        Result<bool> at = cursor->seekEntry(**key, recno);
        if (!at.ok()) return at.status();
        if (*at) {
            cursorSynced = true;
            return Status::success();
        }
        // The record has no entry under this key, so the cursor goes to the next entry at or after
        // it. skipOne() notices the differing record number and allows for it.
        Result<bool> soft = cursor->seek(**key, true);
        if (!soft.ok()) return soft.status();
    } else {
        // A record without a key in this tag has no place in the order; the cursor goes to the
        // front, so a skip forward begins with the first entry.
        Result<bool> first = cursor->first();
        if (!first.ok()) return first.status();
    }
    cursorSynced = true;
    return Status::success();
}

// From the cursor's entry in direction dir: the first visible entry in scope. true: found
// and loaded; false: ran out (cursor at an end).
Result<bool> Table::Impl::settleOrdered(int dir, bool startValid) {
    TagRuntime* tag = controlling();
    bool at = startValid;
    for (;;) {
        if (!at || !cursor->atEntry()) return false;
        // An entry out of scope ends the walk and is not stepped over, on whichever side it lies.
        // Callers therefore have to start inside the scope, or the answer is false at once.
        if (!inScope(cursor->key(), tag->tagDef)) return false;
        const std::uint32_t r = cursor->recordNumber();
        // An entry may name a record beyond the count known here; it is passed over, not read.
        if (r >= 1 && r <= count) {
            Status st = readRecordInto(r, scratch);
            if (auto failed = st.failure()) return *failed;
            Result<bool> v = visible(scratch, r);
            if (auto failed = v.failure()) return *failed;
            if (*v) {
                setCurrent(r, scratch);
                cursorSynced = true;
                return true;
            }
        }
        Result<bool> moved = dir > 0 ? cursor->next() : cursor->prev();
        if (auto failed = moved.failure()) return *failed;
        at = *moved;
    }
}

inline Result<bool> Table::Impl::orderedTop() {
    Status st = ensureCursor();
    if (auto failed = st.failure()) return *failed;
    Result<bool> at = hasScopeTop ? cursor->seek(scopeTop, true) : cursor->first();
    if (auto failed = at.failure()) return *failed;
    // After a seek the cursor's standing on an entry is what counts, since the top value itself
    // need not occur as a key.
    return settleOrdered(+1, hasScopeTop ? cursor->atEntry() : *at);
}

Result<bool> Table::Impl::orderedBottom() {
    Status st = ensureCursor();
    if (auto failed = st.failure()) return *failed;
    TagRuntime* tag = controlling();
    Result<bool> at = true;
    // With a bottom of "M" and the keys "K", "MA", "MZ", "P", the seek lands on "MA", the loop
    // runs on to "P", and one step back gives "MZ". If the loop runs off the end of the tag, the
    // last entry is the one wanted.
    if (hasScopeBottom) {
        at = cursor->seek(scopeBottom, true);
        if (auto failed = at.failure()) return *failed;
        // Past every key that still matches the bottom of the scope, then one back.
        while (cursor->atEntry() && inScope(cursor->key(), tag->tagDef)) {
            at = cursor->next();
            if (auto failed = at.failure()) return *failed;
        }
        at = cursor->atEntry() ? cursor->prev() : cursor->last();
    } else {
        at = cursor->last();
    }
    if (auto failed = at.failure()) return *failed;
    // Records above the top of the scope are not visible either.
    return settleOrdered(-1, *at);
}

// GO TOP / GO BOTTOM: the first visible record from that end; none: EOF and BOF.
Status Table::Impl::moveToEnd(bool top) {
    // Comes first so that records appended by others are within the count that both scans use as
    // their limit.
    Status st = refreshCount();
    if (!st.ok()) return st;
    atBof = false;
    bool none = false;
    if (controlling()) {
        Result<bool> ok = readIndexes([&] { return top ? orderedTop() : orderedBottom(); });
        if (!ok.ok()) return ok.status();
        none = !*ok;
    } else {
        Result<std::uint32_t> r = top ? scanNatural(1, +1) : scanNatural(count, -1);
        if (!r.ok()) return r.status();
        none = *r == 0;
    }
    if (none) {
        setPhantom();
        atBof = true;
    }
    return Status::success();
}

inline Status Table::Impl::skipOne(int dir) {
    if (dir > 0 && atEof) return Status::success();
    // Coming back from EOF uses up one step: with ten visible records, skip(-3) from EOF visits
    // 10, 9 and 8. If EOF persists, nothing is visible and both ends are reported.
    if (dir < 0 && atEof) {
        Status st = moveBottom();
        if (!st.ok()) return st;
        if (atEof) atBof = true;
        return Status::success();
    }
    if (controlling()) {
        Result<bool> ok = readIndexes([&]() -> Result<bool> {
            Status s = refreshCount();
            if (auto failed = s.failure()) return *failed;
            s = syncCursor();
            if (auto failed = s.failure()) return *failed;
            // Off the current record (its key is not in the tag) the cursor already
            // stands where the next entry is.
            const bool onCurrent = cursor->atEntry() && cursor->recordNumber() == recno;
            // Take entries "A" and "C" and a current key "B" that has no entry: the cursor stands
            // on "C". Forward takes "C" without moving, since next() would miss it out; backward
            // steps to "A". For a current key "D" the cursor is past the end, and backward takes
            // the last entry, "C".
            Result<bool> moved = true;
            if (onCurrent)
                moved = dir > 0 ? cursor->next() : cursor->prev();
            else if (dir > 0)
                moved = cursor->atEntry();
            else
                moved = cursor->atEntry() ? cursor->prev() : cursor->last();
            if (auto failed = moved.failure()) return *failed;
            return settleOrdered(dir, *moved);
        });
        if (!ok.ok()) return ok.status();
        if (!*ok) {
            if (dir > 0)
                setPhantom();
            else {
                // Running out backwards keeps the current record, read afresh. The cursor has
                // wandered off it during the search, so the next skip must place it anew.
                atBof = true;
                Status re = load(recno);
                if (!re.ok()) return re;
                cursorSynced = false;
            }
        }
        return Status::success();
    }
    // Only a forward step can reach newly appended records; going back meets lower numbers that
    // are already counted.
    if (dir > 0) {
        Status st = refreshCount();
        if (!st.ok()) return st;
    }
    Result<std::uint32_t> r = scanNatural(static_cast<std::int64_t>(recno) + dir, dir);
    if (!r.ok()) return r.status();
    if (*r == 0) {
        if (dir > 0)
            setPhantom();
        else
            atBof = true;
    }
    return Status::success();
}

// --- Position -----------------------------------------------------------------------------

Status Table::goTop() {
    Status st = d_->flush();
    if (!st.ok()) return st;
    return d_->moveTop();
}

Status Table::goBottom() {
    Status st = d_->flush();
    if (!st.ok()) return st;
    return d_->moveBottom();
}

// Goes to the record even if it is deleted, filtered out or outside the scope; only moves that
// search apply those.
Status Table::goTo(std::uint32_t recno) {
    Status st = d_->flush();
    if (!st.ok()) return st;
    d_->atBof = false;
    d_->cursorSynced = false;
    // The count is refreshed only when the number lies outside the known range, which spares a
    // header read for ordinary jumps. If it is still outside afterwards, the result is EOF.
    if (recno < 1 || recno > d_->count) {
        st = d_->refreshCount();
        if (!st.ok()) return st;
    }
    if (recno < 1 || recno > d_->count) {
        d_->setPhantom();
        return Status::success();
    }
    return d_->load(recno);
}

Status Table::skip(std::int64_t count) {
    Status st = d_->flush();
    if (!st.ok()) return st;
    // A skip of 0 rereads the current record, which shows what others have written to it since.
    if (count == 0) {
        if (d_->atEof) return d_->refreshCount();
        return d_->load(d_->recno);
    }
    d_->atBof = false;
    const int dir = count > 0 ? 1 : -1;
    for (std::int64_t i = 0; i < (count > 0 ? count : -count); ++i) {
        st = d_->skipOne(dir);
        if (!st.ok()) return st;
        if ((dir > 0 && d_->atEof) || (dir < 0 && d_->atBof)) break;
    }
    return Status::success();
}

bool Table::bof() const { return d_->atBof; }
bool Table::eof() const { return d_->atEof; }
// Computed from count because recno was fixed when EOF was reached: if count then goes from 10 to
// 11 on a refresh, the answer becomes 12, not 11.
std::uint32_t Table::recNo() const { return d_->atEof ? d_->count + 1 : d_->recno; }

bool Table::found() const { return d_->found; }

Result<bool> Table::seek(const Value& key, bool soft) {
    Impl& t = *d_;
    TagRuntime* tag = t.controlling();
    if (!tag) return Result<bool>::failure(QStringLiteral("Für \"%1\" ist keine Sortierung gesetzt.").arg(t.path));
    IndexKeyType type;
    // Keys are compared as bytes, so a value of another type than the tag's could never match
    // sensibly and is refused before anything moves.
    if (!keyTypeOfValue(key.type(), &type) || type != tag->tagDef.keyType)
        return Result<bool>::failure(
            QStringLiteral("Der Suchbegriff passt nicht zum Schlüssel \"%1\".").arg(tag->tagDef.keyExpression));
    Status st = t.flush();
    if (auto failed = st.failure()) return *failed;
    st = t.refreshCount();
    if (auto failed = st.failure()) return *failed;
    const QByteArray bytes = Impl::keyBytes(tag->tagDef, key, false);
    bool positioned = false;  // on a visible record at or after the key
    Result<bool> result = t.readIndexes([&]() -> Result<bool> {
        positioned = false;
        Status s = t.ensureCursor();
        if (auto failed = s.failure()) return *failed;
        // The seek is soft even when the caller wants an exact hit: the first entry with the key
        // may be hidden while a later one with the same key is visible.
        Result<bool> hit = t.cursor->seek(bytes, true);
        if (!hit.ok()) return hit;
        Result<bool> settled = t.settleOrdered(+1, t.cursor->atEntry());
        if (!settled.ok()) return settled;
        if (!*settled) return false;
        positioned = true;
        // Character keys are compared over the sought length only, so "MEI" finds "MEIER"; keys of
        // other types must be equal in full.
        const QByteArray& at = t.cursor->key();
        // The first visible entry may lie past the sought key.
        const bool match =
            tag->tagDef.keyType == IndexKeyType::Character ? at.left(bytes.size()) == bytes : at == bytes;
        return match;
    });
    if (!result.ok()) return result;
    t.atBof = false;
    t.found = *result;
    // On a miss settleOrdered() may already have loaded the following record. A soft seek stays
    // there, any other goes to EOF, as does a soft one with no visible entry in scope from the key
    // on.
    if (!*result && (!soft || !positioned)) t.setPhantom();
    return t.found;
}

// --- Filter --------------------------------------------------------------------------------

Status Table::setFilter(const QString& expression) {
    if (expression.trimmed().isEmpty()) {
        d_->filterExpr = Expression();
        return Status::success();
    }
    // Compiling against a blank record gives the result type without reading the table. The old
    // filter stays in force unless the new one compiles and yields a logical value, and the record
    // pointer does not move.
    MemoryRecord blank = d_->blankContext();
    Result<Expression> e = Expression::compile(expression, blank);
    if (!e.ok()) return e.status();
    if (e->resultType() != ValueType::Logical)
        return Status::failure(QStringLiteral("Der Filter \"%1\" ergibt keinen Wahrheitswert.").arg(expression));
    d_->filterExpr = *e;
    return Status::success();
}

QString Table::filter() const { return d_->filterExpr.isValid() ? d_->filterExpr.text() : QString(); }

}  // namespace platform::xbase
