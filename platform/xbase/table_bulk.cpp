// COPY TO and APPEND FROM: records from one table into another.
#include "platform/fs/path_map.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table_impl.h"

#include <QFile>

#include <cmath>

namespace platform::xbase {
namespace {

// A value converted to a field's type for APPEND FROM.
Value convertForField(const Value& v, const FieldDef& f) {
    switch (f.type) {
    case 'C':
    case 'M':
        if (v.isText()) return v;
        if (v.isNumber()) return Value::text(NTrim(v));
        if (v.isDate()) return Value::text(DToS(v.dateValue()));
        if (v.isLogical()) return Value::text(v.logicalValue() ? QStringLiteral("T") : QStringLiteral("F"));
        return Value();
    case 'N':
    case 'F':
        if (v.isNumber()) return v;
        if (v.isText()) return Val(v.textValue());
        return Value();
    case 'D':
        if (v.isDate()) return v;
        if (v.isText()) {
            const QString t = v.textValue().trimmed();
            return Value::date(t.size() == 8 && !t.contains(QLatin1Char('.')) ? SToD(t) : CToD(t));
        }
        return Value();
    case 'L':
        if (v.isLogical()) return v;
        if (v.isText()) {
            const QString t = v.textValue().trimmed().toUpper();
            return Value::logical(t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('Y')) ||
                                  t.startsWith(QStringLiteral(".T")));
        }
        return Value();
    default: return Value();
    }
}

// A value as the loss message shows it.
QString shown(const Value& v) {
    if (v.isText()) return QStringLiteral("\"%1\"").arg(v.textValue().trimmed());
    if (v.isNumber()) return NTrim(v);
    if (v.isDate()) return v.dateValue().isValid() ? v.dateValue().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    if (v.isLogical()) return v.logicalValue() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    return QString();
}

bool blankText(const Value& v) { return v.isText() && v.textValue().trimmed().isEmpty(); }

// What `converted` (convertForField of `v`) loses of `v` in `f`: nothing (an empty text), or
// the German reason; `cut` tells a text cut to the field's width from the other losses.
QString lossOf(const Value& v, const Value& converted, const FieldDef& f, bool* cut) {
    *cut = false;
    // An empty value stays empty whatever the field: nothing of it is lost.
    if (v.isNil() || blankText(v) || (v.isDate() && !v.dateValue().isValid())) return {};
    const auto becomes = [&](const QString& what) {
        return QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (Typ %3): es würde %4 daraus.")
            .arg(shown(v), f.name, QString(QChar::fromLatin1(f.type)), what);
    };
    if (converted.isNil()) return becomes(QStringLiteral("ein leeres Feld"));
    switch (f.type) {
    case 'C':
        if (textExceeds(converted.textValue(), f.length)) {
            *cut = true;
            return textTooLongMessage(f, converted.textValue());
        }
        return {};
    case 'N':
    case 'F': {
        if (v.isText()) {
            bool number = false;
            (void)v.textValue().trimmed().toDouble(&number);
            if (!number) return becomes(NTrim(converted));
        }
        if (const Status fits = valueFits(f, converted); !fits.ok()) return fits.message();
        const double stored = Val(Str(converted, f.length, f.decimals)).numberValue();
        const double given = converted.numberValue();
        if (std::abs(stored - given) > 1e-9 * std::max(1.0, std::abs(given)))
            return becomes(Str(converted, f.length, f.decimals).trimmed());
        return {};
    }
    case 'D':
        if (!converted.dateValue().isValid()) return becomes(QStringLiteral("ein leeres Datum"));
        return valueFits(f, converted).ok() ? QString() : valueFits(f, converted).message();
    case 'L':
        if (v.isText()) {
            static const QStringList words{QStringLiteral("T"), QStringLiteral("F"),   QStringLiteral("Y"),
                                           QStringLiteral("N"), QStringLiteral(".T."), QStringLiteral(".F.")};
            if (!words.contains(v.textValue().trimmed().toUpper())) return becomes(shown(converted));
        }
        return {};
    default: return {};
    }
}

}  // namespace

// --- Bulk ------------------------------------------------------------------------------------

Status Table::copyTo(const QString& path, std::optional<std::uint32_t> nextCount, CreateMode mode) {
    Impl& t = *d_;
    Status st = t.flush();
    if (!st.ok()) return st;
    const bool wasEof = t.atEof;
    const std::uint32_t wasRecno = t.recno;
    // A copy cut off (a full disk) is no copy: a table this copy made is taken back, so that no
    // part of the records stands under the name as if it were all of them.
    const Result<QString> native = fs::nativePath(path);
    const bool made = native.ok() && !internal::fileExists(*native);
    const auto takeBack = [&](Status failed) {
        if (made) {
            QFile::remove(internal::resolveExisting(internal::companionPath(*native, "FPT")));
            QFile::remove(*native);
        }
        return failed;
    };
    st = create(path, t.structure, mode);
    if (!st.ok()) return st;
    OpenOptions opts;
    opts.shared = false;
    Result<std::unique_ptr<Table>> target = open(path, opts);
    if (!target.ok()) return takeBack(target.status());
    Table& out = **target;
    if (!nextCount) st = goTop();
    std::uint32_t copied = 0;
    while (st.ok() && !eof() && (!nextCount || copied < *nextCount)) {
        st = out.append();
        if (!st.ok()) break;
        for (int i = 1; i <= fieldCount() && st.ok(); ++i) {
            Result<Value> v = fieldGet(i);
            if (!v.ok()) {
                st = v.status();
                break;
            }
            st = out.fieldPut(i, *v);
        }
        if (st.ok() && deleted()) st = out.deleteRecord();
        ++copied;
        if (st.ok()) st = skip(1);
    }
    if (st.ok()) st = out.commit();
    Status closed = out.close();
    if (st.ok()) st = closed;
    if (!st.ok()) (void)takeBack(st);
    Status back = wasEof ? goBottom() : goTo(wasRecno);
    if (wasEof && back.ok()) back = skip(1);
    return st.ok() ? back : st;
}

Status Table::appendFrom(Table& source, const AppendOptions& options) {
    if (&source == this)
        return Status::failure(
            QStringLiteral("Die Tabelle \"%1\" kann nicht an sich selbst angehängt werden.").arg(d_->path));
    Status st = d_->ensureWritable();
    if (!st.ok()) return st;
    st = source.d_->flush();
    if (!st.ok()) return st;
    const bool wasEof = source.eof();
    const std::uint32_t wasRecno = source.d_->recno;
    std::vector<std::pair<int, int>> pairs;  // (our position, source position)
    for (int i = 1; i <= fieldCount(); ++i) {
        const int from = source.fieldPos(fieldName(i));
        if (from > 0) pairs.emplace_back(i, from);
    }
    const auto back = [&] {
        Status b = wasEof ? source.goBottom() : source.goTo(wasRecno);
        if (wasEof && b.ok()) b = source.skip(1);
        return b;
    };
    // Every value is looked at before the first record is appended: a copy refused for what it
    // would lose leaves this table as it was.
    std::vector<AppendLoss> found;
    std::optional<std::size_t> refused;  // the first loss the caller did not ask for
    for (st = source.goTop(); st.ok() && !source.eof(); st = source.skip(1)) {
        for (auto [to, from] : pairs) {
            Result<Value> v = source.fieldGet(from);
            if (!v.ok()) {
                st = v.status();
                break;
            }
            const FieldDef& f = d_->structure[static_cast<size_t>(to - 1)];
            bool cut = false;
            const QString loss = lossOf(*v, convertForField(*v, f), f, &cut);
            if (loss.isEmpty()) continue;
            found.push_back({f.name, source.recNo(), cut, loss});
            if (!refused && !(cut ? options.cutTexts : options.convertValues)) refused = found.size() - 1;
        }
        if (!st.ok()) break;
    }
    if (options.losses) options.losses->insert(options.losses->end(), found.begin(), found.end());
    if (st.ok() && refused) {
        const AppendLoss& first = found[*refused];
        st = Status::failure(QStringLiteral("Die Sätze von \"%1\" werden nicht angehängt: Satz %2, Feld %3: %4")
                                 .arg(source.d_->path, QString::number(first.record), first.field, first.message));
    }
    if (!st.ok()) {
        const Status b = back();
        (void)b;  // the refusal is what the caller must hear of
        return st;
    }
    for (st = source.goTop(); st.ok() && !source.eof();) {
        st = append();
        for (auto [to, from] : pairs) {
            if (!st.ok()) break;
            Result<Value> v = source.fieldGet(from);
            if (!v.ok()) {
                st = v.status();
                break;
            }
            const FieldDef& f = d_->structure[static_cast<size_t>(to - 1)];
            const Value converted = convertForField(*v, f);
            // A value reported above and accepted by the caller: a number our field cannot
            // show stays blank, a long text goes in cut.
            const Value stored = f.type != 'C' && f.type != 'M' && !valueFits(f, converted).ok() ? Value() : converted;
            const PutStatus put = fieldPut(to, stored);
            if (!put.cut()) st = put;
        }
        if (st.ok() && source.deleted()) st = deleteRecord();
        if (st.ok()) st = d_->flush();
        if (st.ok() && d_->needsLocks()) st = unlock(d_->recno);
        if (st.ok()) st = source.skip(1);
    }
    const Status b = back();
    return st.ok() ? b : st;
}

}  // namespace platform::xbase
