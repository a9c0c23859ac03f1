#include "app/catalogue/catalogue_window_state.h"

#include "app/catalogue/catalogue_record.h"

#include "platform/mvserver/my_server.h"
#include "platform/xbase/functions.h"

#include <cmath>

namespace marovelion {

namespace {

unsigned toUnsigned(double value) {
    if (!(value > 0))  // negative and NaN
        return 0;
    return value >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(value);
}

// The integer value of a number's text as VAL reads it: leading blanks, a sign, digits.
double numberOf(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace

CatalogueStateInput CatalogueStateInput::fromTable(const MyServer& table) {
    CatalogueStateInput in;
    if (!table.Used() || table.EoF() || table.BoF()) {
        in.noCurrentRecord = true;
        return in;
    }
    in.codeNr = table.FieldGet(catalogue::kCodeNr).textValue();
    const platform::xbase::Value kind = table.FieldGet("FLAECHE");
    in.flaeche = kind.isNumber() ? table.FieldGetTrim("FLAECHE") : kind.textValue();
    in.mode = table.FieldGet("MODE").textValue();
    in.darstNSw = table.FieldGet("DARST_N_SW").textValue();
    in.darstNF = table.FieldGet("DARST_N_F").textValue();
    in.mitSymb = table.FieldGet("MITSYMB").textValue();
    return in;
}

void CatalogueWindowState::setNTOPO(double kind) { nTopo_ = toUnsigned(kind); }

void CatalogueWindowState::setLINIENTYP(double position) { linienTyp_ = toUnsigned(position); }

void CatalogueWindowState::derive(const CatalogueStateInput& r) {
    currentCode_ = r.codeNr.trimmed();
    nTopo_ = toUnsigned(std::trunc(numberOf(r.flaeche)));
    if (nTopo_ == 0 && currentCode_.mid(2, 3) == u"000") nTopo_ = kNoDesignation;
    if (r.noCurrentRecord) nTopo_ = kNoDesignation;

    const QString bw = r.mode.mid(0, 2);
    const QString colour = r.mode.mid(3, 2);
    const auto flags = [](Version& v, const QString& part) {
        v.schraff = part == u"HA" || part == u"HF";
        v.rs = part == u"RS";
        v.po = part == u"PO";
        v.bs = part == u"BS";
        v.ps = part == u"PS";
        v.us = part == u"US";
        v.ko = part == u"KO";
        v.um = part == u"UM";
    };
    flags(sw_, bw);
    flags(farb_, colour);
    // The polyline with edge signature draws its signature with the black-and-white blocks.
    QString modeWithoutTrailingBlanks = r.mode;
    modeWithoutTrailingBlanks = platform::xbase::Trim(modeWithoutTrailingBlanks);
    if (modeWithoutTrailingBlanks == u"MARKI6") sw_.rs = true;

    static const QStringList lineForms = {QStringLiteral("MARKI"), QStringLiteral("MARKI2"), QStringLiteral("MARKI3"),
                                          QStringLiteral("MARKI6"), QStringLiteral("MARKI9")};
    linienTyp_ = static_cast<unsigned>(lineForms.indexOf(r.mode.trimmed().toUpper()) + 1);

    sw_.neutral = catalogue::isYes(r.darstNSw);
    farb_.neutral = catalogue::isYes(r.darstNF);
    lNoSymbol_ = !catalogue::isYes(r.mitSymb);
}

}  // namespace marovelion
