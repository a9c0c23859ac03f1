// The members of KVFSSERV over the code conversion table KV_CODE.
#include "server/kvfsserv.h"

#include "app/catalogue/db_code_update.h"
#include "platform/xbase/seek_key.h"

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;

namespace {

// One row of settings per lookup member. lookUp() runs the same steps for all four and reads from
// here which tag to seek in, which field to answer and how strictly to match. The constants below
// fill the fields by position, so a reordering here must be repeated there.
struct CodeLookup {
    const char* requestName;  // as the request line names the member
    const char* order;        // the tag sought in
    const char* answerField;  // the field answered
    bool wholeCode;           // a conversion: only the row of exactly that code answers
    // After a miss the result line also names the active key expression.
    bool logIndexWhenMissing;
};

// A search answers the column it seeks in, so it completes a beginning: "6." gives "6.1".
constexpr CodeLookup kSearchCode14{"Search_Code_14", "CODE_14", "CODE_14", false, false};
constexpr CodeLookup kSearchCodeMrv{"Search_Code_Mrv", "CODE_MRV", "CODE_MRV", false, false};
// A conversion seeks in one column and answers the other: "1.1.2" sought in CODE_14 gives "01120"
// from CODE_MRV.
constexpr CodeLookup kCode14ToMrv{"Code14ToMrv", "CODE_14", "CODE_MRV", true, true};
constexpr CodeLookup kCodeMrvTo14{"CodeMrvTo14", "CODE_MRV", "CODE_14", true, false};

}  // namespace

namespace {

// The table comes by reference to the owner's pointer, so one opened here stays open for later
// calls, and the row found stays current for CODE_MRV and CODE_14.
QString lookUp(KVFSSERV& app, std::unique_ptr<dbCodeUpdate>& table, const CodeLookup& how, const QString& cCode) {
    const QString request = QStringLiteral("ActiveX-Anfrage: ") + QLatin1String(how.requestName) + u' ' + cCode;
    app.LOGGING(request);
    if (!table) {
        auto opened = std::make_unique<dbCodeUpdate>(
            app.fileDir(), [&app](const QString& line) { app.LOGGING(line); }, app.workDir());
        // Without KV_CODE.DBF there is nothing to keep; a later call looks again.
        if (opened->Used()) table = std::move(opened);
    }
    QString result;
    bool found = false;
    if (table) {
        // The members share one table object and seek in different tags, so the order is set anew
        // before each seek.
        table->SetOrder(QLatin1String(how.order));
        // The key is trimmed, while the log lines keep the code as the client sent it.
        const platform::xbase::Value key(platform::xbase::SeekKey(cCode.trimmed()));
        if (cCode.trimmed().isEmpty()) {
            // Nothing is sought: the empty row behind the last one is current, as after a
            // search that found nothing, so that CODE_MRV and CODE_14 answer it.
            table->GoBottom();
            // One step past the last row reaches the empty row.
            table->Skip(1);
        } else {
            found = how.wholeCode ? table->SeekExact(key) : table->Seek(key);
        }
        if (found) result = table->FieldGetTrim(QString::fromLatin1(how.answerField)).trimmed();
    }
    QString line = request + QStringLiteral(" Ergebnis: ") + result;
    // Without a table the expression is empty, but the line is still written.
    if (!found && how.logIndexWhenMissing)
        line += QStringLiteral("nicht gefunden!Index: ") + (table ? table->ActiveKeyExpression() : QString());
    app.LOGGING(line);
    return result;
}

}  // namespace

QString KVFSSERV::SEARCH_CODE_14(const QString& code) { return lookUp(*this, codeTable_, kSearchCode14, code); }
QString KVFSSERV::SEARCH_CODE_MRV(const QString& code) { return lookUp(*this, codeTable_, kSearchCodeMrv, code); }
QString KVFSSERV::CODE14TOMRV(const QString& code) { return lookUp(*this, codeTable_, kCode14ToMrv, code); }
QString KVFSSERV::CODEMRVTO14(const QString& code) { return lookUp(*this, codeTable_, kCodeMrvTo14, code); }

namespace {

// Reads the current row and does not open the table itself. "0" therefore means that no lookup has
// opened it yet, while an empty text means that the last lookup found nothing.
QString currentCode(KVFSSERV& app, dbCodeUpdate* table, const QString& name, const QString& field) {
    app.LOGGING(QStringLiteral("ActiveX-Anfrage: ") + name);
    QString result = QStringLiteral("0");
    if (table)
        result = table->FieldGetTrim(field).trimmed();
    else
        app.setErrorMessage(QStringLiteral("Schlüsselnummer-Update nicht möglich, Datenbank noch nicht geöffnet!"));
    app.LOGGING(QStringLiteral("ActiveX-Anfrage: ") + name + QStringLiteral(" Ergebnis: ") + result);
    return result;
}

}  // namespace

QString KVFSSERV::CODE_MRV() {
    return currentCode(*this, codeTable_.get(), QStringLiteral("Code_Mrv"), QStringLiteral("CODE_MRV"));
}
QString KVFSSERV::CODE_14() {
    return currentCode(*this, codeTable_.get(), QStringLiteral("Code_14"), QStringLiteral("CODE_14"));
}

void KVFSSERV::addCodeMembers() {
    using R = Result<Variant>;
    // Wraps a member taking one text as a callable method. An argument of another type gets the
    // type error before the member runs, so it neither logs a request nor moves the row.
    auto oneText = [this](QString (KVFSSERV::*member)(const QString&)) {
        return [this, member](CallContext& c) -> R {
            const Variant& v = c.arg(0);
            if (!v.isText() && !v.isMissing()) return c.argumentTypeError(0, QStringLiteral("Text"));
            return Variant((this->*member)(v.text()));
        };
    };
    addMethod(QStringLiteral("SEARCH_CODE_14"), oneText(&KVFSSERV::SEARCH_CODE_14), 1, 1);
    addMethod(QStringLiteral("SEARCH_CODE_MRV"), oneText(&KVFSSERV::SEARCH_CODE_MRV), 1, 1);
    addProperty(QStringLiteral("CODE_MRV"), [this](CallContext&) -> R { return Variant(CODE_MRV()); });
    addProperty(QStringLiteral("CODE_14"), [this](CallContext&) -> R { return Variant(CODE_14()); });
    addMethod(QStringLiteral("CODE14TOMRV"), oneText(&KVFSSERV::CODE14TOMRV), 1, 1);
    addMethod(QStringLiteral("CODEMRVTO14"), oneText(&KVFSSERV::CODEMRVTO14), 1, 1);
}

}  // namespace marovelion
