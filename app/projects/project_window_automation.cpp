// The project window's automation object: the members automation clients call by name on the
// shell's ACTIVEDOCUMENT. No member raises an error to the client; a request that cannot be
// served answers its empty result.
#include "app/projects/project_window.h"

#include "app/core/shell/window_automation.h"
#include "platform/com/automation_object.h"
#include "platform/xbase/field_text.h"

#include <QDate>
#include <QPointer>
#include <QVariant>

namespace marovelion {

namespace {

using platform::Result;
using platform::com::AutomationObject;
using platform::com::CallContext;
using platform::com::Variant;

Result<Variant> answer(Variant v) { return Result<Variant>(std::move(v)); }

// The window's object, or nothing once the window is gone.
Result<Variant> objectAnswer(const QPointer<AutomationObject>& object) {
    return answer(object ? Variant(object.data()) : Variant());
}

// An argument the client left out or passed empty.
bool omitted(const Variant& v) {
    return v.isMissing() || v.isNothing() || (v.isText() && v.text().trimmed().isEmpty());
}

// A text argument; a number as its plain text.
QString textOf(const Variant& v) {
    if (v.isInteger()) return QString::number(v.integer());
    if (v.isNumber()) return QString::number(v.number(), 'f', -1);
    return v.text();
}

// A number as the client sent it; a text is read as typed ("2,4" is 2.4, an empty text 0), and
// one that is no number is refused, never taken for 0.
std::optional<double> numberOf(const Variant& v) {
    if (v.isNumeric()) return v.number();
    if (v.isLogical()) return v.logical() ? 1 : 0;
    const platform::Result<double> read = platform::xbase::numberOfText(v.text());
    return read ? std::optional<double>(*read) : std::nullopt;
}

Variant variantOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::Double: return Variant(v.toDouble());
    case QMetaType::QDate: return Variant(v.toDate());
    case QMetaType::Bool: return Variant(v.toBool());
    default: return Variant();
    }
}

}  // namespace

void WDTAPM::buildAutomation() {
    automation_ = new AutomationObject(this);
    AutomationObject* a = automation_;
    a->addProperty(
        QStringLiteral("CZEICHNUNG"), [this](CallContext&) { return answer(czeichnung_); },
        [this](CallContext& c) {
            czeichnung_ = c.arg(0).text();
            return answer(czeichnung_);
        });
    a->addProperty(
        QStringLiteral("LPROTOTYP"), [this](CallContext&) { return answer(lprototyp_); },
        [this](CallContext& c) {
            lprototyp_ = c.arg(0).logical();
            return answer(lprototyp_);
        });
    a->addProperty(QStringLiteral("TESTSTRING"), [this](CallContext&) { return answer(TESTSTRING()); });
    for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"}) {
        const QString name = QString::fromLatin1(field);
        a->addProperty(name, [this, name](CallContext&) { return answer(Directory(name)); });
    }

    // The result tables. Every request takes what it is given: a missing argument is empty.
    constexpr int any = AutomationObject::kAnyCount;
    a->addMethod(
        QStringLiteral("OPENDB"), [this](CallContext& c) { return answer(OPENDB(textOf(c.arg(0)), textOf(c.arg(1)))); },
        0, any);
    a->addMethod(
        QStringLiteral("CREATEDB"),
        [this](CallContext& c) { return answer(CREATEDB(textOf(c.arg(0)), textOf(c.arg(1)), textOf(c.arg(2)))); }, 0,
        any);
    a->addMethod(
        QStringLiteral("WRITEDB"),
        [this](CallContext& c) {
            WriteArguments row;
            row.code = textOf(c.arg(0));
            row.description = textOf(c.arg(1));
            const std::optional<double> value = numberOf(c.arg(2));
            // A value that is no number is refused as one its field cannot hold.
            if (!value) return answer(QStringLiteral("0"));
            row.value = *value;
            row.objectId = textOf(c.arg(3));
            if (!omitted(c.arg(4))) row.kind = textOf(c.arg(4));
            for (int i = 5; i < 9; ++i) {
                if (omitted(c.arg(i))) continue;
                const std::optional<double> n = numberOf(c.arg(i));
                if (!n) return answer(QStringLiteral("0"));
                (i == 5 ? row.count : row.values[i - 6]) = *n;
            }
            return answer(WRITEDB(row));
        },
        0, any);
    a->addMethod(
        QStringLiteral("NUMDB"), [this](CallContext&) { return answer(NUMDB()); }, 0, any);
    a->addMethod(
        QStringLiteral("GOTOPDB"), [this](CallContext&) { return answer(GOTOPDB()); }, 0, any);
    a->addMethod(
        QStringLiteral("SKIPDB"), [this](CallContext&) { return answer(SKIPDB()); }, 0, any);
    a->addMethod(
        QStringLiteral("NEXTCODEDB"), [this](CallContext&) { return answer(NEXTCODEDB()); }, 0, any);
    a->addMethod(
        QStringLiteral("CLOSEDB"), [this](CallContext&) { return answer(CLOSEDB()); }, 0, any);
    a->addMethod(
        QStringLiteral("FIELDGETDB"),
        [this](CallContext& c) { return answer(variantOf(FIELDGETDB(textOf(c.arg(0))))); }, 0, any);
    a->addMethod(
        QStringLiteral("GETHANDLE"), [this](CallContext&) { return answer(GETHANDLE()); }, 0, any);
    a->addMethod(
        QStringLiteral("GETLFDNUM"), [this](CallContext&) { return answer(GETLFDNUM()); }, 0, any);

    // The windows over the results, Topobase. A box or dialog of these serves other calls, which
    // may close the window and free this very member: what the answer needs is taken before.
    a->addMethod(
        QStringLiteral("SHOWOBJLIST"),
        [this](CallContext& c) {
            const QPointer<AutomationObject> object(automation_);
            SHOWOBJLIST(omitted(c.arg(0)) ? QString() : textOf(c.arg(0)));
            return objectAnswer(object);
        },
        0, any);
    a->addMethod(
        QStringLiteral("SHOWFLBIL"),
        [this](CallContext& c) {
            SHOWFLBIL(omitted(c.arg(0)) ? QString() : textOf(c.arg(0)));
            return answer(Variant(0));
        },
        0, any);
    using Request = void (WDTAPM::*)();
    const std::pair<const char*, Request> requests[] = {{"HIDEFLBIL", &WDTAPM::HIDEFLBIL},
                                                        {"REFRESHFLBIL", &WDTAPM::REFRESHFLBIL},
                                                        {"WRITE2TB", &WDTAPM::WRITE2TB},
                                                        {"TBDWT", &WDTAPM::TBDWT}};
    for (const auto& [name, member] : requests)
        a->addMethod(
            QString::fromLatin1(name),
            [this, request = member](CallContext&) {
                const QPointer<AutomationObject> object(automation_);
                (this->*request)();
                return objectAnswer(object);
            },
            0, any);
    a->addMethod(
        QStringLiteral("CREATETBPROTOTYP"), [this](CallContext&) { return answer(Variant(CREATETBPROTOTYP())); }, 0,
        any);

    // The record commands every data window answers (its menu's "&Neu", "Löschen", "&Kopieren",
    // "&Tabelle", "&Formular"), by name, each answering the window.
    for (const char* command : {"DS_NEU", "DS_DELETE", "DS_COPY", "VIEWTABLE", "VIEWFORM", "SAVERECORD"}) {
        const QString name = QString::fromLatin1(command);
        a->addMethod(
            name,
            [this, name](CallContext&) {
                // "Löschen" asks in a box whose loop serves other calls: the window may be gone after it.
                const QPointer<AutomationObject> object(automation_);
                const QPointer<WDTAPM> window(this);
                const QString member = name;
                window->InvokeMember(member);
                return answer(window && object ? Variant(object.data()) : Variant());
            },
            0, any);
    }
    offerAutomationObject(this, a);
}

}  // namespace marovelion
