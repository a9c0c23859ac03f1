#include "app/catalogue/catalogue_record.h"

#include "platform/xbase/field_text.h"
#include "platform/xbase/seek_key.h"
#include "platform/xbase/value.h"

namespace marovelion {

namespace catalogue {

using platform::xbase::OrderDefinition;
using platform::xbase::Value;

OrderDefinition codeNrOrder() { return {QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}}; }

OrderDefinition altCodeOrder() { return {QStringLiteral("alt_code"), QStringLiteral("upper(ALT_CODE)"), {}}; }

std::vector<OrderDefinition> catalogueOrders(const platform::xbase::Structure& structure) {
    std::vector<OrderDefinition> orders{codeNrOrder()};
    if (platform::xbase::findField(structure, kAltCode) >= 0) orders.push_back(altCodeOrder());
    return orders;
}

bool isGroupHeading(const QString& code) { return code.size() == 5 && code.mid(2, 3) == u"000"; }

bool isSubHeading(const QString& code) { return code.size() == 5 && code.mid(3, 2) == u"00" && !isGroupHeading(code); }

QString lookupCode(const QString& code) { return platform::xbase::SeekKey(code.trimmed()); }

const std::vector<RecordField>& recordFields() {
    static const std::vector<RecordField> fields = [] {
        struct Row {
            const char* name;
            char type;
            int length;
            int decimals;
            Version version;
            const char* partner;
        };
        const Row rows[] = {
            {"CODE_NR", 'C', 10, 0, Version::Both, ""},
            {"TYPUS", 'C', 160, 0, Version::Both, ""},
            {"ALT_CODE", 'C', 10, 0, Version::Both, ""},
            {"USERMOD", 'L', 1, 0, Version::Both, ""},
            {"FLAECHE", 'N', 1, 0, Version::Both, ""},
            {"MODE", 'C', 6, 0, Version::Both, ""},
            {"MITSYMB", 'C', 1, 0, Version::Both, ""},
            {"INSEL_KENN", 'C', 1, 0, Version::Both, ""},
            {"UEBERL", 'C', 1, 0, Version::Both, ""},
            {"OBJBEF", 'C', 1, 0, Version::Both, ""},
            {"BEFEHL", 'C', 32, 0, Version::Both, ""},
            {"DARST_N_SW", 'C', 1, 0, Version::BlackWhite, "DARST_N_F"},
            {"DARST_N_F", 'C', 1, 0, Version::Colour, "DARST_N_SW"},
            {"L_G_NAM", 'C', 32, 0, Version::Both, ""},
            {"L_G_FAR", 'C', 3, 0, Version::Both, ""},
            {"L_G_LTP", 'C', 32, 0, Version::Both, ""},
            {"L_S_NAM", 'C', 32, 0, Version::BlackWhite, "L_F_NAM"},
            {"L_S_FAR", 'C', 3, 0, Version::BlackWhite, "L_F_FAR"},
            {"L_S_LTP", 'C', 32, 0, Version::BlackWhite, "L_F_LTP"},
            {"L_F_NAM", 'C', 32, 0, Version::Colour, "L_S_NAM"},
            {"L_F_FAR", 'C', 3, 0, Version::Colour, "L_S_FAR"},
            {"L_F_LTP", 'C', 32, 0, Version::Colour, "L_S_LTP"},
            {"L_N_NAM", 'C', 32, 0, Version::Both, ""},
            {"L_N_FAR", 'C', 3, 0, Version::Both, ""},
            {"L_N_LTP", 'C', 32, 0, Version::Both, ""},
            {"LTSCALE", 'C', 10, 0, Version::Both, ""},
            {"LTSCALE_S", 'C', 10, 0, Version::BlackWhite, "LTSCALE_F"},
            {"LTSCALE_F", 'C', 10, 0, Version::Colour, "LTSCALE_S"},
            {"LTSCALE_N", 'C', 10, 0, Version::Both, ""},
            {"L_G_LSTARK", 'N', 4, 0, Version::Both, ""},
            {"L_S_LSTARK", 'N', 4, 0, Version::BlackWhite, "L_F_LSTARK"},
            {"L_F_LSTARK", 'N', 4, 0, Version::Colour, "L_S_LSTARK"},
            {"L_N_LSTARK", 'N', 4, 0, Version::Both, ""},
            {"L_G_PLOT", 'N', 1, 0, Version::Both, ""},
            {"L_S_PLOT", 'N', 1, 0, Version::BlackWhite, "L_F_PLOT"},
            {"L_F_PLOT", 'N', 1, 0, Version::Colour, "L_S_PLOT"},
            {"L_N_PLOT", 'N', 1, 0, Version::Both, ""},
            {"HPNAME", 'C', 40, 0, Version::BlackWhite, "HPNAME_F"},
            {"HPNAME_F", 'C', 40, 0, Version::Colour, "HPNAME"},
            {"HPANG", 'C', 10, 0, Version::BlackWhite, "HPANG_F"},
            {"HPANG_F", 'C', 10, 0, Version::Colour, "HPANG"},
            {"HPSCALE", 'C', 10, 0, Version::BlackWhite, "HPSCALE_F"},
            {"HPSCALE_F", 'C', 10, 0, Version::Colour, "HPSCALE"},
            {"HPCOLOR", 'C', 3, 0, Version::BlackWhite, "HPCOLOR_F"},
            {"HPCOLOR_F", 'C', 3, 0, Version::Colour, "HPCOLOR"},
            {"RS_BLK", 'C', 32, 0, Version::BlackWhite, "RS_BLK_F"},
            {"RS_BLK_F", 'C', 32, 0, Version::Colour, "RS_BLK"},
            {"RS_EINH", 'C', 10, 0, Version::BlackWhite, "RS_EINH_F"},
            {"RS_EINH_F", 'C', 10, 0, Version::Colour, "RS_EINH"},
            {"RS_MIN", 'C', 10, 0, Version::BlackWhite, "RS_MIN_F"},
            {"RS_MIN_F", 'C', 10, 0, Version::Colour, "RS_MIN"},
            {"RS_VSZ", 'C', 10, 0, Version::BlackWhite, "RS_VSZ_F"},
            {"RS_VSZ_F", 'C', 10, 0, Version::Colour, "RS_VSZ"},
            {"RS_ABST0", 'C', 1, 0, Version::BlackWhite, "RS_ABST0_F"},
            {"RS_ABST0_F", 'C', 1, 0, Version::Colour, "RS_ABST0"},
            {"RSNB1ECKE", 'N', 1, 0, Version::BlackWhite, "RSNB1ECKEF"},
            {"RSNB1ECKEF", 'N', 1, 0, Version::Colour, "RSNB1ECKE"},
            {"RS_EBLK_SW", 'C', 32, 0, Version::BlackWhite, "RS_EBLK_F"},
            {"RS_EBLK_F", 'C', 32, 0, Version::Colour, "RS_EBLK_SW"},
            {"RSECKDREH", 'C', 1, 0, Version::BlackWhite, "RSECKDREHF"},
            {"RSECKDREHF", 'C', 1, 0, Version::Colour, "RSECKDREH"},
            {"BS_LIN_SW", 'C', 32, 0, Version::BlackWhite, "BS_LIN_F"},
            {"BS_LIN_F", 'C', 32, 0, Version::Colour, "BS_LIN_SW"},
            {"RSPOLYLT", 'C', 32, 0, Version::BlackWhite, "RSPOLYLT_F"},
            {"RSPOLYLT_F", 'C', 32, 0, Version::Colour, "RSPOLYLT"},
            {"RSPOLYRI", 'C', 1, 0, Version::BlackWhite, "RSPOLYRI_F"},
            {"RSPOLYRI_F", 'C', 1, 0, Version::Colour, "RSPOLYRI"},
            {"RS_PW_2", 'C', 10, 0, Version::BlackWhite, "RS_PW_1"},
            {"RS_PW_1", 'C', 10, 0, Version::Colour, "RS_PW_2"},
            {"RS_VSZP2", 'C', 10, 0, Version::BlackWhite, "RS_VSZP1"},
            {"RS_VSZP1", 'C', 10, 0, Version::Colour, "RS_VSZP2"},
            {"RSFP1VSZ", 'N', 1, 0, Version::Both, ""},
            {"RSFP3VSZ", 'N', 1, 0, Version::Both, ""},
            {"RSFP1ABR", 'N', 8, 2, Version::Both, ""},
            {"RSFP3ABR", 'N', 8, 2, Version::Both, ""},
            {"RSFP1BREIT", 'N', 8, 2, Version::Both, ""},
            {"RSFP3BREIT", 'N', 8, 2, Version::Both, ""},
            {"SYMB", 'C', 32, 0, Version::Both, ""},
            {"SYMB2", 'C', 32, 0, Version::Both, ""},
            {"MITDLG", 'C', 1, 0, Version::Both, ""},
            {"MITTBOX", 'C', 1, 0, Version::Both, ""},
            {"S_WIN", 'C', 10, 0, Version::Both, ""},
            {"M_SCAL", 'C', 1, 0, Version::Both, ""},
            {"S_X_FACT", 'C', 10, 0, Version::Both, ""},
            {"S_Y_FACT", 'C', 10, 0, Version::Both, ""},
            {"ST_BLK", 'C', 32, 0, Version::Both, ""},
            {"ST_MINBR", 'N', 6, 2, Version::Both, ""},
            {"ST_MAXBR", 'N', 6, 2, Version::Both, ""},
            {"ST_IDLBR", 'N', 6, 2, Version::Both, ""},
            {"ST_ANPASS", 'C', 1, 0, Version::Both, ""},
            {"ST_BAUMBLK", 'C', 32, 0, Version::Both, ""},
            {"RECHT", 'C', 100, 0, Version::Both, ""},
            {"RECHT2", 'C', 100, 0, Version::Both, ""},
            {"BESCHR", 'C', 160, 0, Version::Both, ""},
            {"LEGSATZUNG", 'M', 10, 0, Version::Both, ""},
            {"LEGPUTSATZ", 'C', 1, 0, Version::Both, ""},
            {"LEGBLOCK", 'C', 32, 0, Version::Both, ""},
            {"LEGPUTBLK", 'C', 1, 0, Version::Both, ""},
            {"WERT1", 'N', 8, 2, Version::Both, ""},
            {"WERT2", 'N', 8, 2, Version::Both, ""},
            {"WERT3", 'N', 8, 2, Version::Both, ""},
        };
        std::vector<RecordField> out;
        for (const Row& r : rows)
            out.push_back(
                {QString::fromLatin1(r.name), r.type, r.length, r.decimals, r.version, QString::fromLatin1(r.partner)});
        return out;
    }();
    return fields;
}

platform::xbase::Structure recordStructure() {
    platform::xbase::Structure structure;
    for (const RecordField& f : recordFields()) structure.push_back({f.name, f.type, f.length, f.decimals});
    return structure;
}

std::optional<platform::xbase::FieldDef> numberFieldOfText(const QString& field) {
    static const QStringList kDecimal = {"HPANG",     "HPANG_F",   "HPSCALE", "HPSCALE_F", "LTSCALE",  "LTSCALE_S",
                                         "LTSCALE_F", "LTSCALE_N", "RS_EINH", "RS_EINH_F", "RS_MIN",   "RS_MIN_F",
                                         "RS_VSZ",    "RS_VSZ_F",  "RS_PW_1", "RS_PW_2",   "RS_VSZP1", "RS_VSZP2",
                                         "S_X_FACT",  "S_Y_FACT",  "S_WIN"};
    static const QStringList kWhole = {"HPCOLOR", "HPCOLOR_F", "L_G_FAR", "L_S_FAR", "L_F_FAR", "L_N_FAR"};
    const RecordField* f = recordField(field);
    if (!f || f->type != 'C') return std::nullopt;
    if (kWhole.contains(f->name)) return platform::xbase::FieldDef{f->name, 'N', f->length, 0};
    if (kDecimal.contains(f->name)) return platform::xbase::FieldDef{f->name, 'N', f->length, f->length - 2};
    return std::nullopt;
}

platform::Result<QString> textAsStored(const QString& field, const QString& text) {
    const std::optional<platform::xbase::FieldDef> number = numberFieldOfText(field);
    if (!number || text.trimmed().isEmpty()) return text;
    // A symbol's angle picked on the screen is the word the CAD program pauses at.
    if (number->name == u"S_WIN" && angleIsPickedOnScreen(text)) return text;
    const platform::Result<Value> read = platform::xbase::fieldValueOfText(*number, text);
    if (auto failed = read.failure()) return *failed;
    QString stored = text;
    return stored.replace(u',', u'.');
}

bool angleIsPickedOnScreen(const QString& angle) { return angle.contains(QLatin1String("PAU"), Qt::CaseInsensitive); }

const RecordField* recordField(const QString& name) {
    for (const RecordField& f : recordFields())
        if (f.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QString colourFieldOf(const QString& blackWhiteField) {
    const RecordField* f = recordField(blackWhiteField);
    return f && f->version == Version::BlackWhite ? f->partner : QString();
}

QString blackWhiteFieldOf(const QString& colourField) {
    const RecordField* f = recordField(colourField);
    return f && f->version == Version::Colour ? f->partner : QString();
}

const std::vector<FieldDefault>& newRecordDefaults() {
    static const std::vector<FieldDefault> defaults = [] {
        std::vector<FieldDefault> d;
        const auto put = [&d](const char* field, const Value& value) {
            d.push_back({QString::fromLatin1(field), value});
        };
        put("L_N_NAM", "bn-");
        put("L_S_NAM", "bs-");
        put("L_F_NAM", "bf-");
        put("L_G_NAM", "bg-");
        for (const char* f : {"L_N_LTP", "L_S_LTP", "L_F_LTP", "L_G_LTP"}) put(f, "continuous");
        for (const char* f : {"LTSCALE", "LTSCALE_S", "LTSCALE_F", "LTSCALE_N"}) put(f, "1");
        for (const char* f : {"L_N_FAR", "L_S_FAR", "L_F_FAR", "L_G_FAR"}) put(f, Value(colourIndexText(7)));
        put("S_X_FACT", "1");
        put("S_Y_FACT", "1");
        put("S_WIN", "0");
        put("RS_EINH", "2");
        put("RS_MIN", "1");
        put("RS_VSZ", "1");
        put("RS_EINH_F", "2");
        put("RS_MIN_F", "1");
        put("RS_VSZ_F", "1");
        put("HPANG", "0");
        put("HPANG_F", "0");
        put("HPSCALE", "1.0");
        put("HPSCALE_F", "1.0");
        put("MODE", "MARKI");
        put("ST_MINBR", Value::number(2.3, 1));
        put("ST_MAXBR", Value::number(2.5, 1));
        put("ST_IDLBR", Value::number(2.5, 1));
        put("ST_ANPASS", "1");
        return d;
    }();
    return defaults;
}

bool isYes(const QString& flag) { return flag == u"1"; }

QString colourIndexText(int index) { return QString::number(index).rightJustified(3, QLatin1Char(' ')); }

bool setDefaults(MyServer& t) {
    bool ok = true;
    for (const FieldDefault& d : newRecordDefaults()) ok = t.FieldPut(d.field, d.value) && ok;
    return ok;
}

}  // namespace catalogue

}  // namespace marovelion
