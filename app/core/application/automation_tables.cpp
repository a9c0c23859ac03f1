#include "app/core/application/automation_tables.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/data_dictionary.h"
#include "lib/str_arr.h"
#include "platform/com/xbase_variant.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;
namespace xb = platform::xbase;

namespace {

// The value of the leading digits; 0 when the text does not start with one.
int leadingNumber(const QString& text) {
    int n = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit() && n < 100000)
        n = n * 10 + text[i++].digitValue();
    return n;
}

// The dictionary's members leave their warnings to the member the client called.
void warnWithoutDictionary() {
    if (const platform::Status s = DictionaryAvailable(); !s.ok())
        platform::gui::WarningBox(nullptr, QString::fromUtf16(kDictionaryMissingCaption), s.message());
}

}  // namespace

int CREATEDB(const QString& file, const QString& fieldList) {
    xb::Structure structure;
    StrArr entries(fieldList, QStringLiteral(";"));
    for (const QString& entry : entries.AStrings()) {
        StrArr parts(entry, QStringLiteral("-"));
        QStringList p = parts.AStrings();
        // The splitter drops one trailing separator; an entry ending in "-" still has empty decimals.
        if (p.size() == 3 && entry.endsWith(u'-'))
            p << QString();
        if (p.size() < 4 || p[1].isEmpty())
            return 0;
        xb::FieldDef field;
        field.name = p[0];
        field.type = p[1].at(0).toLatin1();
        if (p[1].size() != 1)
            return 0;
        field.length = leadingNumber(p[2]);
        field.decimals = leadingNumber(p[3]);
        structure.push_back(field);
    }
    Result<xb::Structure> normalized = xb::normalizeStructure(structure);
    if (!normalized)
        return 0;
    return xb::Table::create(file, normalized.value()).ok() ? 1 : 0;
}

MYCOMDBSERVER::MYCOMDBSERVER(const QString& file, QObject* parent)
    : AutomationObject(parent), MyServer(file, true, false, QStringLiteral("DBFCDX")) {
    setReleasedByClient(true);
    addMembers();
}

MYCOMDBSERVER::~MYCOMDBSERVER() = default;

namespace {

char fieldType(const MyServer& db, const FieldRef& field) {
    const int pos = field.name.isEmpty() ? field.position : db.FieldPos(field.name);
    const xb::Structure s = db.DbStruct();
    if (pos < 1 || pos > int(s.size()))
        return 0;
    return s[size_t(pos - 1)].type;
}

}  // namespace

Variant MYCOMDBSERVER::ComFieldGet(const FieldRef& field) const {
    const xb::Value v = FieldGet(field);
    switch (fieldType(*this, field)) {
    case 'D': return Variant(xb::DToC(v.dateValue()));
    case 'L': return Variant(v.logicalValue() ? QStringLiteral("1") : QStringLiteral("0"));
    default: return platform::com::toVariant(v);
    }
}

bool MYCOMDBSERVER::ComFieldPut(const FieldRef& field, const Variant& value) {
    switch (fieldType(*this, field)) {
    case 'D':
        return FieldPut(field,
                        value.isDate() ? xb::Value::date(value.date()) : xb::Value::date(xb::CToD(value.text())));
    case 'L': {
        // A client that has logicals means what it sends.
        const bool on = value.isLogical() ? value.logical()
                        : value.isInteger() ? value.integer() == 1
                                            : value.isText() && value.text() == QLatin1String("1");
        return FieldPut(field, xb::Value::logical(on));
    }
    default: return FieldPut(field, platform::com::toValue(value));
    }
}

namespace {

// A field argument: a position (number) or a name (text).
bool fieldArg(const Variant& v, FieldRef* out) {
    if (v.isNumeric()) { *out = FieldRef(int(v.number())); return true; }
    if (v.isText()) { *out = FieldRef(v.text()); return true; }
    return false;
}

// A structure as automation clients see it: one array {name, type letter, length, decimals}
// a field.
Variant structureVariant(const xb::Structure& structure) {
    platform::com::VariantList fields;
    for (const xb::FieldDef& f : structure)
        fields << Variant(platform::com::VariantList{Variant(f.name), Variant(QString(QLatin1Char(f.type))),
                                                     Variant(f.length), Variant(f.decimals)});
    return Variant(fields);
}

// The structure a client sends; false when an entry is no array of at least a name.
bool structureArg(const Variant& v, xb::Structure* out) {
    if (!v.isArray())
        return false;
    out->clear();
    for (const Variant& e : v.array()) {
        const platform::com::VariantList parts = e.array();
        if (!e.isArray() || parts.isEmpty() || !parts.at(0).isText())
            return false;
        xb::FieldDef f;
        f.name = parts.at(0).text();
        const QString type = parts.value(1).text();
        f.type = type.isEmpty() ? 'C' : type.at(0).toLatin1();
        f.length = int(parts.value(2).integer());
        f.decimals = int(parts.value(3).integer());
        out->push_back(f);
    }
    return true;
}

// An optional text argument: missing or nothing give the default.
bool optionalText(const Variant& v, const QString& fallback, QString* out) {
    if (v.isMissing() || v.isNothing()) { *out = fallback; return true; }
    if (!v.isText()) return false;
    *out = v.text();
    return true;
}

}  // namespace

void MYCOMDBSERVER::addMembers() {
    using Call = CallContext&;
    using R = Result<Variant>;
    addMethod(QStringLiteral("FIELDGET"), [this](Call c) -> R {
        FieldRef f(0);
        if (!fieldArg(c.arg(0), &f)) return c.argumentTypeError(0, QStringLiteral("Feldname oder -nummer"));
        return ComFieldGet(f);
    }, 1, 1);
    addMethod(QStringLiteral("FIELDPUT"), [this](Call c) -> R {
        FieldRef f(0);
        if (!fieldArg(c.arg(0), &f)) return c.argumentTypeError(0, QStringLiteral("Feldname oder -nummer"));
        // No request raises an error: a value the field cannot hold leaves the field as it was,
        // and the refusal goes to the program log for whoever looks for why.
        if (!ComFieldPut(f, c.arg(1)))
            LOGGING(QStringLiteral("ActiveX-Anfrage: FIELDPUT %1 abgelehnt: %2")
                        .arg(f.name.isEmpty() ? QString::number(f.position) : f.name, ErrorText())
                        .simplified());
        return Variant(static_cast<AutomationObject*>(this));
    }, 2, 2);
    addMethod(QStringLiteral("FIELDGETTRIM"), [this](Call c) -> R {
        FieldRef f(0);
        if (!fieldArg(c.arg(0), &f)) return c.argumentTypeError(0, QStringLiteral("Feldname oder -nummer"));
        return Variant(FieldGetTrim(f));
    }, 1, 1);
    addMethod(QStringLiteral("FIELDPOS"), [this](Call c) -> R {
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        return Variant(FieldPos(c.arg(0).text()));
    }, 1, 1);
    addMethod(QStringLiteral("FIELDNAME"), [this](Call c) -> R {
        if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
        return Variant(FieldName(int(c.arg(0).number())));
    }, 1, 1);
    addMethod(QStringLiteral("GOTO"), [this](Call c) -> R {
        if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
        return Variant(GoTo(std::uint32_t(c.arg(0).integer())));
    }, 1, 1);
    addMethod(QStringLiteral("SKIP"), [this](Call c) -> R {
        if (!c.arg(0).isMissing() && !c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
        return Variant(Skip(c.arg(0).isMissing() ? 1 : c.arg(0).integer()));
    }, 0, 1);
    addMethod(QStringLiteral("SEEK"), [this](Call c) -> R {
        return Variant(Seek(platform::com::toValue(c.arg(0)), c.arg(1).logical()));
    }, 1, 2);
    addMethod(QStringLiteral("SEEKEXACT"), [this](Call c) -> R {
        return Variant(SeekExact(platform::com::toValue(c.arg(0))));
    }, 1, 1);
    addMethod(QStringLiteral("SETORDER"), [this](Call c) -> R {
        if (c.arg(0).isText()) return Variant(SetOrder(c.arg(0).text()));
        if (c.arg(0).isNumeric()) return Variant(SetOrder(int(c.arg(0).integer())));
        return c.argumentTypeError(0, QStringLiteral("Name oder Nummer"));
    }, 1, 1);
    addMethod(QStringLiteral("RLOCK"), [this](Call c) -> R {
        return Variant(RLock(std::uint32_t(c.arg(0).integer())));
    }, 0, 1);
    addMethod(QStringLiteral("UNLOCK"), [this](Call c) -> R {
        return Variant(Unlock(std::uint32_t(c.arg(0).integer())));
    }, 0, 1);

    addMethod(QStringLiteral("SETFILTER"), [this](Call c) -> R {
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        return Variant(SetFilter(c.arg(0).text()));
    }, 1, 1);
    addMethod(QStringLiteral("SETSCOPE"), [this](Call c) -> R {
        return Variant(SetScope(platform::com::toValue(c.arg(0)), platform::com::toValue(c.arg(1))));
    }, 0, 2);
    addMethod(QStringLiteral("CLEARSCOPE"), [this](Call) -> R {
        ClearScope();
        return Variant(static_cast<AutomationObject*>(this));
    }, 0, 0);
    addMethod(QStringLiteral("LOCATE"), [this](Call c) -> R {
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        return Variant(Locate(c.arg(0).text()));
    }, 1, 1);
    addMethod(QStringLiteral("CREATEORDER"), [this](Call c) -> R {
        QString file;
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        if (!optionalText(c.arg(1), QString(), &file)) return c.argumentTypeError(1, QStringLiteral("Text"));
        if (!c.arg(2).isText()) return c.argumentTypeError(2, QStringLiteral("Text"));
        return Variant(CreateOrder(c.arg(0).text(), file, c.arg(2).text()));
    }, 3, 3);
    addMethod(QStringLiteral("APPENDDB"), [this](Call c) -> R {
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        return Variant(AppendDB(c.arg(0).text()));
    }, 1, 1);
    addMethod(QStringLiteral("COPYDB"), [this](Call c) -> R {
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        return Variant(CopyDB(c.arg(0).text()));
    }, 1, 1);
    addMethod(QStringLiteral("GETLOOKUPTABLE"), [this](Call c) -> R {
        FieldRef first(0), second(0);
        if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
        if (!fieldArg(c.arg(1), &first)) return c.argumentTypeError(1, QStringLiteral("Feldname oder -nummer"));
        if (!fieldArg(c.arg(2), &second)) return c.argumentTypeError(2, QStringLiteral("Feldname oder -nummer"));
        return platform::com::toVariant(GetLookupTable(int(c.arg(0).integer()), first, second));
    }, 3, 3);
    addMethod(QStringLiteral("TURBOEIN"), [this](Call) -> R {
        TurboEin();
        return Variant(static_cast<AutomationObject*>(this));
    }, 0, 0);
    addMethod(QStringLiteral("TURBOAUS"), [this](Call) -> R {
        TurboAus();
        return Variant(static_cast<AutomationObject*>(this));
    }, 0, 0);
    addMethod(QStringLiteral("SUSPENDNOTIFICATION"), [this](Call) -> R {
        SuspendNotification();
        return Variant(static_cast<AutomationObject*>(this));
    }, 0, 0);
    addMethod(QStringLiteral("RESETNOTIFICATION"), [this](Call) -> R {
        ResetNotification();
        return Variant(static_cast<AutomationObject*>(this));
    }, 0, 0);

    // The members the program adds to every table object (the data dictionary).
    addMethod(QStringLiteral("CREATEFROMDIC"), [](Call c) -> R {
        QString driver, dictionary;
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        if (!optionalText(c.arg(1), QStringLiteral("DBFCDX"), &driver))
            return c.argumentTypeError(1, QStringLiteral("Text"));
        if (!optionalText(c.arg(2), QString(), &dictionary)) return c.argumentTypeError(2, QStringLiteral("Text"));
        warnWithoutDictionary();
        return Variant(CREATEFROMDIC(c.arg(0).text(), driver, dictionary));
    }, 1, 3);
    addMethod(QStringLiteral("GETNEWFIELDS"), [](Call c) -> R {
        xb::Structure dictionary, table;
        if (!structureArg(c.arg(0), &dictionary)) return c.argumentTypeError(0, QStringLiteral("Array"));
        if (!structureArg(c.arg(1), &table)) return c.argumentTypeError(1, QStringLiteral("Array"));
        return structureVariant(GETNEWFIELDS(dictionary, table));
    }, 2, 2);
    // The new-fields flag cannot travel back by reference over the bus; it is accepted and
    // left as the client sent it.
    addMethod(QStringLiteral("CHKSTRUCFROMDIC"), [](Call c) -> R {
        QString driver, dictionary;
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        if (!optionalText(c.arg(1), QStringLiteral("DBFCDX"), &driver))
            return c.argumentTypeError(1, QStringLiteral("Text"));
        if (!optionalText(c.arg(2), QString(), &dictionary)) return c.argumentTypeError(2, QStringLiteral("Text"));
        bool added = false;
        warnWithoutDictionary();
        const Result<bool> inLine = CHKSTRUCFROMDIC(c.arg(0).text(), driver, dictionary, &added);
        if (!inLine.ok())
            platform::gui::WarningBox(nullptr, QString::fromUtf16(kStructureCheckCaption), inLine.message());
        return Variant(inLine.valueOr(false));
    }, 1, 4);
    addMethod(QStringLiteral("CHKINDEXFROMDIC"), [this](Call c) -> R {
        if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
        warnWithoutDictionary();
        return Variant(CHKINDEXFROMDIC(*this, c.arg(0).text()));
    }, 1, 1);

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
        {"CLOSE", [this] {
            // Closing is the client's last word on the table: the object goes with it.
            const bool closed = Close();
            deleteLater();
            return Variant(closed);
        }},
    });
}

}  // namespace marovelion
