#include "app/core/application/automation_tables.h"

#include "app/core/application/automation_table_values.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/data_dictionary.h"
#include "platform/com/xbase_variant.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <utility>

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;
namespace xb = platform::xbase;

namespace {

// The dictionary's members leave their warnings to the member the client called.
void warnWithoutDictionary() {
    if (const platform::Status s = DictionaryAvailable(); !s.ok())
        platform::gui::WarningBox(nullptr, QString::fromUtf16(kDictionaryMissingCaption), s.message());
}

}  // namespace

int CREATEDB(const QString& file, const QString& fieldList) {
    const std::optional<xb::Structure> structure = structureOfFieldList(fieldList);
    if (!structure) return 0;
    Result<xb::Structure> normalized = xb::normalizeStructure(*structure);
    if (!normalized) return 0;
    // Named as every open names it: a name without extension is the table's ".DBF". A table
    // that holds records is never emptied by a create.
    QString path = file.trimmed();
    if (!platform::fs::fileNamePart(path).contains(u'.')) path += QStringLiteral(".DBF");
    return xb::Table::create(path, normalized.value(), xb::Table::CreateMode::ReplaceEmpty).ok() ? 1 : 0;
}

MYCOMDBSERVER::MYCOMDBSERVER(const QString& file, QObject* parent)
    : AutomationObject(parent), MyServer(file, true, false, QStringLiteral("DBFCDX")) {
    setReleasedByClient(true);
    addMembers();
}

MYCOMDBSERVER::~MYCOMDBSERVER() = default;

Result<Variant> MYCOMDBSERVER::invoke(CallContext& call) {
    // ERRORTEXT tells what the last call did: every other member starts with a clear last error.
    // A table that could not be opened keeps why, which is why each of its calls fails.
    const bool asksForTheError = call.member().compare(QStringLiteral("ERRORTEXT"), Qt::CaseInsensitive) == 0;
    if (Used() && !asksForTheError) clearError();
    Result<Variant> answer = AutomationObject::invoke(call);
    // A call refused as malformed (an argument of the wrong type) tells why there too.
    if (!answer.ok() && !asksForTheError && ErrorText().isEmpty()) (void)fail(answer.message());
    return answer;
}

Variant MYCOMDBSERVER::ComFieldGet(const FieldRef& field) const { return variantOfField(*this, field); }

bool MYCOMDBSERVER::ComFieldPut(const FieldRef& field, const Variant& value) {
    return FieldPut(field, valueForField(*this, field, value));
}

void MYCOMDBSERVER::addMembers() {
    addFieldMembers();
    addPositionMembers();
    addOrderMembers();
    addFileMembers();
    addDictionaryMembers();
    addPlainMembers();
}

// Reading and writing fields, by position or name.
void MYCOMDBSERVER::addFieldMembers() {
    using Call = CallContext&;
    using R = Result<Variant>;
    addMethod(
        QStringLiteral("FIELDGET"),
        [this](Call c) -> R {
            FieldRef f(0);
            if (!fieldArgument(c.arg(0), &f)) return c.argumentTypeError(0, QStringLiteral("Feldname oder -nummer"));
            return ComFieldGet(f);
        },
        1, 1);
    addMethod(
        QStringLiteral("FIELDPUT"),
        [this](Call c) -> R {
            FieldRef f(0);
            if (!fieldArgument(c.arg(0), &f)) return c.argumentTypeError(0, QStringLiteral("Feldname oder -nummer"));
            // No request raises an error: a value the field cannot hold leaves the field as it was,
            // and the refusal goes to the program log for whoever looks for why.
            if (!ComFieldPut(f, c.arg(1)))
                LOGGING(QStringLiteral("ActiveX-Anfrage: FIELDPUT %1 abgelehnt: %2")
                            .arg(f.name.isEmpty() ? QString::number(f.position) : f.name, ErrorText())
                            .simplified());
            return Variant(static_cast<AutomationObject*>(this));
        },
        2, 2);
    addMethod(
        QStringLiteral("FIELDGETTRIM"),
        [this](Call c) -> R {
            FieldRef f(0);
            if (!fieldArgument(c.arg(0), &f)) return c.argumentTypeError(0, QStringLiteral("Feldname oder -nummer"));
            return Variant(FieldGetTrim(f));
        },
        1, 1);
    addMethod(
        QStringLiteral("FIELDPOS"),
        [this](Call c) -> R {
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            return Variant(FieldPos(c.arg(0).text()));
        },
        1, 1);
    addMethod(
        QStringLiteral("FIELDNAME"),
        [this](Call c) -> R {
            if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
            return Variant(FieldName(int(c.arg(0).number())));
        },
        1, 1);
}

// Moving the record pointer and the record locks.
void MYCOMDBSERVER::addPositionMembers() {
    using Call = CallContext&;
    using R = Result<Variant>;
    addMethod(
        QStringLiteral("GOTO"),
        [this](Call c) -> R {
            if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
            return Variant(GoTo(std::uint32_t(c.arg(0).integer())));
        },
        1, 1);
    addMethod(
        QStringLiteral("SKIP"),
        [this](Call c) -> R {
            if (!c.arg(0).isMissing() && !c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
            return Variant(Skip(c.arg(0).isMissing() ? 1 : c.arg(0).integer()));
        },
        0, 1);
    addMethod(
        QStringLiteral("SEEK"),
        [this](Call c) -> R { return Variant(Seek(platform::com::toValue(c.arg(0)), c.arg(1).logical())); }, 1, 2);
    addMethod(
        QStringLiteral("SEEKEXACT"),
        [this](Call c) -> R { return Variant(SeekExact(platform::com::toValue(c.arg(0)))); }, 1, 1);
    addMethod(
        QStringLiteral("SETORDER"),
        [this](Call c) -> R {
            if (c.arg(0).isText()) return Variant(SetOrder(c.arg(0).text()));
            if (c.arg(0).isNumeric()) return Variant(SetOrder(int(c.arg(0).integer())));
            return c.argumentTypeError(0, QStringLiteral("Name oder Nummer"));
        },
        1, 1);
    addMethod(
        QStringLiteral("RLOCK"), [this](Call c) -> R { return Variant(RLock(std::uint32_t(c.arg(0).integer()))); }, 0,
        1);
    addMethod(
        QStringLiteral("UNLOCK"), [this](Call c) -> R { return Variant(Unlock(std::uint32_t(c.arg(0).integer()))); }, 0,
        1);
}

// Filters, scopes, LOCATE and orders.
void MYCOMDBSERVER::addOrderMembers() {
    using Call = CallContext&;
    using R = Result<Variant>;
    addMethod(
        QStringLiteral("SETFILTER"),
        [this](Call c) -> R {
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            return Variant(SetFilter(c.arg(0).text()));
        },
        1, 1);
    addMethod(
        QStringLiteral("SETSCOPE"),
        [this](Call c) -> R {
            return Variant(SetScope(platform::com::toValue(c.arg(0)), platform::com::toValue(c.arg(1))));
        },
        0, 2);
    addMethod(
        QStringLiteral("CLEARSCOPE"),
        [this](Call) -> R {
            ClearScope();
            return Variant(static_cast<AutomationObject*>(this));
        },
        0, 0);
    addMethod(
        QStringLiteral("LOCATE"),
        [this](Call c) -> R {
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            return Variant(Locate(c.arg(0).text()));
        },
        1, 1);
    addMethod(
        QStringLiteral("CREATEORDER"),
        [this](Call c) -> R {
            QString file;
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            if (!optionalTextArgument(c.arg(1), QString(), &file))
                return c.argumentTypeError(1, QStringLiteral("Text"));
            if (!c.arg(2).isText()) return c.argumentTypeError(2, QStringLiteral("Text"));
            return Variant(CreateOrder(c.arg(0).text(), file, c.arg(2).text()));
        },
        3, 3);
}

// Copies from and to other tables, the look-up table and the table's working modes.
void MYCOMDBSERVER::addFileMembers() {
    using Call = CallContext&;
    using R = Result<Variant>;
    addMethod(
        QStringLiteral("APPENDDB"),
        [this](Call c) -> R {
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            return Variant(AppendDB(c.arg(0).text()));
        },
        1, 1);
    addMethod(
        QStringLiteral("COPYDB"),
        [this](Call c) -> R {
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            return Variant(CopyDB(c.arg(0).text()));
        },
        1, 1);
    addMethod(
        QStringLiteral("GETLOOKUPTABLE"),
        [this](Call c) -> R {
            FieldRef first(0), second(0);
            if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
            if (!fieldArgument(c.arg(1), &first))
                return c.argumentTypeError(1, QStringLiteral("Feldname oder -nummer"));
            if (!fieldArgument(c.arg(2), &second))
                return c.argumentTypeError(2, QStringLiteral("Feldname oder -nummer"));
            return platform::com::toVariant(GetLookupTable(int(c.arg(0).integer()), first, second));
        },
        3, 3);
    // These switch a mode and give the object back, so that a script can chain its next call.
    const std::pair<const char*, void (MYCOMDBSERVER::*)()> modes[] = {
        {"TURBOEIN", &MYCOMDBSERVER::TurboEin},
        {"TURBOAUS", &MYCOMDBSERVER::TurboAus},
        {"SUSPENDNOTIFICATION", &MYCOMDBSERVER::SuspendNotification},
        {"RESETNOTIFICATION", &MYCOMDBSERVER::ResetNotification},
    };
    for (const auto& mode : modes) {
        const auto step = mode.second;
        addMethod(
            QString::fromLatin1(mode.first),
            [this, step](Call) -> R {
                (this->*step)();
                return Variant(static_cast<AutomationObject*>(this));
            },
            0, 0);
    }
}

// The members the program adds to every table object (the data dictionary).
void MYCOMDBSERVER::addDictionaryMembers() {
    using Call = CallContext&;
    using R = Result<Variant>;
    addMethod(
        QStringLiteral("CREATEFROMDIC"),
        [this](Call c) -> R {
            QString driver, dictionary;
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            if (!optionalTextArgument(c.arg(1), QStringLiteral("DBFCDX"), &driver))
                return c.argumentTypeError(1, QStringLiteral("Text"));
            if (!optionalTextArgument(c.arg(2), QString(), &dictionary))
                return c.argumentTypeError(2, QStringLiteral("Text"));
            warnWithoutDictionary();
            QString why;
            const bool created = CREATEFROMDIC(c.arg(0).text(), driver, dictionary, &why);
            // The client reads why through ERRORTEXT of the object it called.
            if (!created) (void)fail(why);
            return Variant(created);
        },
        1, 3);
    addMethod(
        QStringLiteral("GETNEWFIELDS"),
        [](Call c) -> R {
            xb::Structure dictionary, table;
            if (!structureArgument(c.arg(0), &dictionary)) return c.argumentTypeError(0, QStringLiteral("Array"));
            if (!structureArgument(c.arg(1), &table)) return c.argumentTypeError(1, QStringLiteral("Array"));
            return structureVariant(GETNEWFIELDS(dictionary, table));
        },
        2, 2);
    // The new-fields flag cannot travel back by reference over the bus; it is accepted and
    // left as the client sent it.
    addMethod(
        QStringLiteral("CHKSTRUCFROMDIC"),
        [this](Call c) -> R {
            QString driver, dictionary;
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            if (!optionalTextArgument(c.arg(1), QStringLiteral("DBFCDX"), &driver))
                return c.argumentTypeError(1, QStringLiteral("Text"));
            if (!optionalTextArgument(c.arg(2), QString(), &dictionary))
                return c.argumentTypeError(2, QStringLiteral("Text"));
            bool added = false;
            warnWithoutDictionary();
            QString why;
            const Result<bool> inLine =
                CHKSTRUCFROMDIC(c.arg(0).text(), driver, dictionary, &added, nullptr, this, &why);
            if (!inLine.ok())
                platform::gui::WarningBox(nullptr, QString::fromUtf16(kStructureCheckCaption), inLine.message());
            // The client reads why through ERRORTEXT of the object it called.
            if (!inLine.ok())
                (void)fail(inLine.message());
            else if (!*inLine && !why.isEmpty())
                (void)fail(why);
            return Variant(inLine.valueOr(false));
        },
        1, 4);
    addMethod(
        QStringLiteral("CHKINDEXFROMDIC"),
        [this](Call c) -> R {
            if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
            warnWithoutDictionary();
            QStringList problems;
            const bool made = CHKINDEXFROMDIC(*this, c.arg(0).text(), &problems);
            if (!made)
                (void)fail(problems.isEmpty()
                               ? QStringLiteral("Das Datenwörterbuch nennt keinen Index für %1.").arg(c.arg(0).text())
                               : problems.join(QStringLiteral("\r\n")));
            return Variant(made);
        },
        1, 1);
}

// The members without arguments.
void MYCOMDBSERVER::addPlainMembers() {
    addPlainMethods({
        {"DBSTRUCT", [this] { return structureVariant(DbStruct()); }},
        {"TURBO", [this] { return Variant(Turbo()); }},
        {"USED", [this] { return Variant(Used()); }},
        {"ERRORTEXT", [this] { return Variant(ErrorText()); }},
        {"FCOUNT", [this] { return Variant(FCount()); }},
        {"FULLPATH", [this] { return Variant(FullPath()); }},
        {"CHANGED", [this] { return Variant(Changed()); }},
        {"SAVERECORD", [this] { return Variant(SaveRecord()); }},
        {"REFRESH", [this] { return Variant(Refresh()); }},
        {"EMPTYRECORD", [this] { return Variant(EmptyRecord()); }},
        {"GOTOP", [this] { return Variant(GoTop()); }},
        {"GOBOTTOM", [this] { return Variant(GoBottom()); }},
        {"RECNO", [this] { return Variant(qint64(RecNo())); }},
        {"EOF", [this] { return Variant(EoF()); }},
        {"BOF", [this] { return Variant(BoF()); }},
        {"RECCOUNT", [this] { return Variant(qint64(RECCOUNT(*this))); }},
        {"LASTREC", [this] { return Variant(qint64(RecCount())); }},
        {"COUNT", [this] { return Variant(qint64(Count())); }},
        {"DELETED", [this] { return Variant(Deleted()); }},
        {"FOUND", [this] { return Variant(Found()); }},
        {"ORDERNAME", [this] { return Variant(OrderName()); }},
        {"APPEND", [this] { return Variant(Append()); }},
        {"DELETE", [this] { return Variant(Delete()); }},
        {"DELETERECORD", [this] { return Variant(Delete()); }},
        {"RECALL", [this] { return Variant(Recall()); }},
        {"COMMIT", [this] { return Variant(Commit()); }},
        {"PACK", [this] { return Variant(Pack()); }},
        {"ZAP", [this] { return Variant(Zap()); }},
        {"FLOCK", [this] { return Variant(FLock()); }},
        {"CLOSE",
         [this] {
             // Closing is the client's last word on the table: the object goes with it. A client
             // writes as an xBase program does, its CLOSE storing what it put (the table's own
             // close stores nothing). A buffer that holds a refused put is not the client's
             // meaning and is not stored; closing over it would drop the values the table took
             // with a TRUE, so the table stays open, as after a store that fails, and ERRORTEXT
             // tells why: COMMIT stores the rest, REFRESH drops it.
             if (Changed() && PutRefused())
                 return Variant(fail(QStringLiteral(
                     "Ein Wert des Datensatzes wurde abgelehnt; der Datensatz ist nicht gespeichert und die Tabelle "
                     "bleibt geöffnet (COMMIT speichert die übrigen Werte, REFRESH verwirft sie).")));
             if (Changed() && !Commit()) return Variant(false);
             const bool closed = Close();
             deleteLater();
             return Variant(closed);
         }},
    });
}

}  // namespace marovelion
