// The tags of the open index files: loading them, choosing the controlling one, its scope,
// and checking them against the records.
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/table_impl.h"

namespace platform::xbase {

using internal::fileExists;
using internal::keyTypeOfValue;

// Keeps the tags of the open index files in one list, with an order number that picks the
// controlling one: 0 is the natural order, n the tag at position n - 1. loadTags rebuilds that
// list from the index files and has compileTag compile the key and FOR expressions anew. Changing
// the order or reloading the tags drops the index cursor, since it belongs to the old choice;
// changing the order also drops the scope. verifyIndexes goes the other way and computes the keys
// from the records to hold them against the tags.
Result<TagRuntime> Table::Impl::compileTag(const CdxTagSpec& stored, CdxFile* file) const {
    TagRuntime tag;
    tag.tagDef = stored;
    tag.file = file;
    MemoryRecord blank = blankContext();
    Result<Expression> key = Expression::compile(stored.keyExpression, blank);
    if (auto failed = key.failure()) return *failed;
    tag.key = *key;
    findDirectField(tag);
    if (!stored.forExpression.trimmed().isEmpty()) {
        Result<Expression> cond = Expression::compile(stored.forExpression, blank);
        if (auto failed = cond.failure()) return *failed;
        tag.condition = *cond;
    }
    return tag;
}

// Whether the key is a bare character field (NAME, ALIAS->NAME) or UPPER() of one.
void Table::Impl::findDirectField(TagRuntime& tag) const {
    // -1 stands for "no direct field". It is set first, so the early returns below leave the tag
    // marked that way.
    tag.directField = -1;
    if (tag.tagDef.keyType != IndexKeyType::Character || tag.key.fieldIndexes().size() != 1) return;
    // Blanks go first so that spelling does not matter: "UPPER( NAME )" becomes "UPPER(NAME)", 11
    // characters, of which mid(6, 4) leaves NAME. Of ALIAS->NAME only the part behind the arrow is
    // compared.
    QString text = tag.key.text().simplified().toUpper().remove(QLatin1Char(' '));
    bool upper = false;
    if (text.startsWith(QStringLiteral("UPPER(")) && text.endsWith(QLatin1Char(')'))) {
        upper = true;
        text = text.mid(6, text.size() - 7);
    }
    const int arrow = text.lastIndexOf(QStringLiteral("->"));
    if (arrow >= 0) text = text.mid(arrow + 2);
    const int index = tag.key.fieldIndexes().front();
    const DbfField& f = header.fields[static_cast<size_t>(index)];
    // Using a single field is not enough: SUBSTR(NAME,1,5) does so too, but its text is not the
    // field's name. The lengths must agree as well, so that the field fills the key exactly.
    if (f.def.type != 'C' || f.def.length != tag.tagDef.keyLength || text != f.def.name.toUpper()) return;
    tag.directField = index;
    tag.directUpper = upper;
}

// Turns an order definition into a tag description. The definition says nothing of the key's type
// and length; both come from compiling the expression against a blank record, so a key that cannot
// be indexed is refused without reading the table.
Result<CdxTagSpec> Table::Impl::specFor(const OrderDefinition& def) const {
    CdxTagSpec tagDef;
    tagDef.name = def.name.trimmed().toUpper();
    if (tagDef.name.isEmpty() || tagDef.name.size() > 10)
        return Result<CdxTagSpec>::failure(QStringLiteral("Ungültiger Name einer Sortierung: \"%1\".").arg(def.name));
    tagDef.keyExpression = def.keyExpression;
    tagDef.forExpression = def.forExpression;
    tagDef.unique = def.unique;
    tagDef.descending = def.descending;
    MemoryRecord blank = blankContext();
    Result<Expression> key = Expression::compile(def.keyExpression, blank);
    if (auto failed = key.failure()) return *failed;
    if (!keyTypeOfValue(key->resultType(), &tagDef.keyType))
        return Result<CdxTagSpec>::failure(
            QStringLiteral(
                "Der Schlüsselausdruck \"%1\" ergibt keinen Text, keine Zahl, kein Datum und keinen Wahrheitswert.")
                .arg(def.keyExpression));
    // Only a character key takes its length from the expression, as 20 for UPPER() of a field 20
    // wide. The other types have a fixed length, whatever the width of the field.
    tagDef.keyLength = tagDef.keyType == IndexKeyType::Character ? key->resultLength() : fixedKeyLength(tagDef.keyType);
    if (tagDef.keyLength < 1 || tagDef.keyLength > 240)
        return Result<CdxTagSpec>::failure(
            QStringLiteral("Der Schlüssel \"%1\" ist %2 Zeichen lang (erlaubt 1 bis 240).")
                .arg(def.keyExpression, QString::number(tagDef.keyLength)));
    if (!def.forExpression.trimmed().isEmpty()) {
        Result<Expression> cond = Expression::compile(def.forExpression, blank);
        if (auto failed = cond.failure()) return *failed;
        if (cond->resultType() != ValueType::Logical)
            return Result<CdxTagSpec>::failure(
                QStringLiteral("Die Bedingung \"%1\" ergibt keinen Wahrheitswert.").arg(def.forExpression));
    }
    return tagDef;
}

Status Table::Impl::loadTags() {
    // The controlling order is remembered by name, because its number may change: with the first
    // of three tags removed, the third becomes number 2. If the name is gone, the table falls back
    // to the natural order.
    const QString current = order > 0 ? tags[static_cast<size_t>(order - 1)].tagDef.name : QString();
    tags.clear();
    MemoryRecord blank = blankContext();
    for (IndexFile& f : indexFiles) {
        // A tag another engine wrote does not record its key type; its key expression tells it
        // (the fill byte and the seek keys of numeric and date keys depend on it).
        for (const CdxTagSpec& tagDef : f.cdx->tags()) {
            if (tagDef.keyTypeRecorded) continue;
            Result<Expression> key = Expression::compile(tagDef.keyExpression, blank);
            IndexKeyType type;
            // A key that does not compile is passed over here without an error; compileTag meets
            // the same expression in the next loop and reports it.
            if (!key.ok() || !keyTypeOfValue(key->resultType(), &type) || type == tagDef.keyType) continue;
            Status st = f.cdx->setKeyType(tagDef.name, type);
            if (!st.ok()) return st;
        }
        // The tags are asked for again, so that the key types set above reach the compiled ones.
        for (const CdxTagSpec& tagDef : f.cdx->tags()) {
            // The tag holds a plain pointer to the CdxFile. The index file's unique_ptr owns it,
            // so the pointer outlives a regrowth of the vector of index files, but not the removal
            // of its entry.
            Result<TagRuntime> tag = compileTag(tagDef, f.cdx.get());
            if (!tag.ok()) return tag.status();
            tags.push_back(std::move(tag).value());
        }
    }
    order = 0;
    for (size_t i = 0; i < tags.size(); ++i)
        if (!current.isEmpty() && tags[i].tagDef.name == current) order = static_cast<int>(i) + 1;
    cursor.reset();
    cursorSynced = false;
    return Status::success();
}

// Opens an index file once per table: a path already open gives back the entry it has. The paths
// are compared as they stand, so callers must spell the same file alike.
Result<IndexFile*> Table::Impl::openIndexFile(const QString& cdxPath, bool createIfMissing) {
    for (IndexFile& f : indexFiles)
        if (f.cdx->path() == cdxPath) return &f;
    Result<std::unique_ptr<CdxFile>> cdx =
        fileExists(cdxPath) ? CdxFile::open(cdxPath, readOnly)
        : createIfMissing
            ? CdxFile::create(cdxPath)
            : Result<std::unique_ptr<CdxFile>>::failure(QStringLiteral("Die Indexdatei \"%1\" fehlt.").arg(cdxPath));
    if (auto failed = cdx.failure()) return *failed;
    if (shared) {
        Status st = (*cdx)->shareWithOtherProcesses();
        if (auto failed = st.failure()) return *failed;
    }
    IndexFile f;
    f.cdx = std::move(cdx).value();
    f.registration = fs::OpenFileRegistration(cdxPath);
    indexFiles.push_back(std::move(f));
    // This points into a vector; opening a further index file may move the entries and leave the
    // pointer dangling.
    return &indexFiles.back();
}

// --- Orders ---------------------------------------------------------------------------------

Status Table::deleteOrder(const QString& name) {
    Impl& t = *d_;
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    for (const TagRuntime& tag : t.tags)
        if (tag.tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            st = t.lockIndex(true);
            if (!st.ok()) return st;
            // The mark is remembered before it is widened to all tags, so that a shared table can
            // put it back once the tag is gone.
            const std::uint32_t wasInFlight = t.inFlight;
            Status result = t.ensureTagNotInUse(tag.tagDef.name, QStringLiteral("entfernt"));
            if (result.ok()) result = t.claimWriterSlot(true);
            // The mark must stand before the file changes; if it cannot be noted, the tag is not
            // removed.
            if (result.ok()) result = t.noteInFlight(CdxFile::kEveryTag);
            if (result.ok()) result = tag.file->removeTag(tag.tagDef.name);
            // The lock is given back whether or not the steps above worked, and their failure is
            // reported ahead of one from unlocking.
            Status un = t.unlockIndex(true);
            if (!result.ok()) return result;
            if (!un.ok()) return un;
            if (t.shared && (st = t.noteInFlight(wasInFlight), !st.ok())) return st;
            // loadTags empties the list this loop runs over, and `tag` refers into it, so the
            // function has to return here.
            return t.loadTags();
        }
    return Status::failure(QStringLiteral("Die Sortierung \"%1\" gibt es nicht.").arg(name));
}

// A blank name selects the natural order; otherwise case and surrounding blanks do not count.
Status Table::setOrder(const QString& name) {
    if (name.trimmed().isEmpty()) return setOrder(0);
    for (size_t i = 0; i < d_->tags.size(); ++i)
        if (d_->tags[i].tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return setOrder(static_cast<int>(i) + 1);
    return Status::failure(QStringLiteral("Die Sortierung \"%1\" gibt es für \"%2\" nicht.").arg(name, d_->path));
}

Status Table::setOrder(int number) {
    if (number < 0 || number > static_cast<int>(d_->tags.size()))
        return Status::failure(QStringLiteral("Die Sortierung Nummer %1 gibt es für \"%2\" nicht.")
                                   .arg(QString::number(number), d_->path));
    // Pending changes are written while the old order is still set. If that fails, order, cursor
    // and scope stay as they were.
    Status st = d_->flush();
    if (!st.ok()) return st;
    d_->order = number;
    d_->cursor.reset();
    d_->cursorSynced = false;
    // The scope holds key bytes built for the old tag, which mean nothing in another one.
    clearScope();
    return Status::success();
}

int Table::orderNumber() const { return d_->order; }
QString Table::orderName() const {
    return d_->order > 0 ? d_->tags[static_cast<size_t>(d_->order - 1)].tagDef.name : QString();
}

// The names come in order number sequence: entry 0 is the tag that setOrder(1) selects.
QStringList Table::orderNames() const {
    QStringList out;
    for (const TagRuntime& tag : d_->tags) out << tag.tagDef.name;
    return out;
}

// A blank name asks for the controlling order, which gives nullopt when the table is in natural
// order.
std::optional<OrderInfo> Table::orderInfo(const QString& name) const {
    const TagRuntime* tag = nullptr;
    if (name.trimmed().isEmpty())
        tag = d_->controlling();
    else
        for (const TagRuntime& t : d_->tags)
            if (t.tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) tag = &t;
    if (!tag) return std::nullopt;
    OrderInfo info;
    info.name = tag->tagDef.name;
    info.keyExpression = tag->tagDef.keyExpression;
    info.forExpression = tag->tagDef.forExpression;
    info.indexFile = tag->file->path();
    info.keyType = static_cast<char>(tag->tagDef.keyType);
    info.keyLength = tag->tagDef.keyLength;
    info.unique = tag->tagDef.unique;
    info.descending = tag->tagDef.descending;
    return info;
}

// Checks the structure of the index files first, then the entries of the tags against keys
// computed from the records. Buffered changes are flushed beforehand, and a read lock is held
// until the end. The first failure stops the remaining checks.
Status Table::verifyIndexes() {
    Impl& t = *d_;
    Status st = t.flush();
    if (!st.ok()) return st;
    st = t.lockIndex(false);
    if (!st.ok()) return st;
    Status result = t.refreshCount();
    for (IndexFile& f : t.indexFiles) {
        if (!result.ok()) break;
        Result<CdxCheckSummary> summary = checkCdxFile(*f.cdx);
        if (!summary.ok()) result = summary.status();
    }
    for (const TagRuntime& tag : t.tags) {
        if (!result.ok()) break;
        // The callback returns nothing, so a failed read or key computation is carried out in this
        // variable. It is taken up after the check, unless the check itself has already failed.
        Status failure;
        result = checkCdxTag(*tag.file, tag.tagDef.name, [&](const CdxRecordSink& yield) {
            for (std::uint32_t r = 1; r <= t.count && failure.ok(); ++r) {
                Result<QByteArray> image = t.readRecord(r);
                if (!image.ok()) {
                    failure = image.status();
                    return;
                }
                Result<std::optional<QByteArray>> key = t.keyOf(tag, *image, r, false);
                if (!key.ok()) {
                    failure = key.status();
                    return;
                }
                yield(r, *key);
            }
        });
        if (result.ok()) result = failure;
    }
    // Letting go of a read lock cannot lose anything; the result above is what counts.
    (void)t.unlockIndex(false);
    return result;
}

// Sets the range of keys for the controlling order. A nil value leaves that end open; another
// value must have exactly the key's type, so a date is refused for a character key.
Status Table::setScope(const Value& top, const Value& bottom) {
    Impl& t = *d_;
    TagRuntime* tag = t.controlling();
    if (!tag) return Status::failure(QStringLiteral("Für \"%1\" ist keine Sortierung gesetzt.").arg(t.path));
    auto keyOf = [&](const Value& v, QByteArray* out, bool* has) -> Status {
        *has = !v.isNil();
        if (!*has) return Status::success();
        IndexKeyType type;
        if (!keyTypeOfValue(v.type(), &type) || type != tag->tagDef.keyType)
            return Status::failure(
                QStringLiteral("Der Bereich passt nicht zum Schlüssel \"%1\".").arg(tag->tagDef.keyExpression));
        *out = Impl::keyBytes(tag->tagDef, v, false);
        return Status::success();
    };
    Status st = keyOf(top, &t.scopeTop, &t.hasScopeTop);
    if (st.ok()) st = keyOf(bottom, &t.scopeBottom, &t.hasScopeBottom);
    // The first bound may already be stored when the second fails. Clearing both avoids half a
    // scope; the scope set before is gone too.
    if (!st.ok()) clearScope();
    return st;
}

void Table::clearScope() {
    d_->hasScopeTop = d_->hasScopeBottom = false;
    d_->scopeTop.clear();
    d_->scopeBottom.clear();
}

}  // namespace platform::xbase
