#include "app/catalogue/catalogue_record.h"

#include "platform/xbase/value.h"

namespace marovelion {

namespace catalogue {

using platform::xbase::OrderDefinition;
using platform::xbase::Value;

OrderDefinition codeNrOrder() {
    return {QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}};
}

OrderDefinition altCodeOrder() {
    return {QStringLiteral("alt_code"), QStringLiteral("upper(ALT_CODE)"), {}};
}

std::vector<OrderDefinition> catalogueOrders(const platform::xbase::Structure& structure) {
    std::vector<OrderDefinition> orders{codeNrOrder()};
    if (platform::xbase::findField(structure, kAltCode) >= 0)
        orders.push_back(altCodeOrder());
    return orders;
}

bool isGroupHeading(const QString& code) {
    return code.size() == 5 && code.mid(2, 3) == u"000";
}

bool isSubHeading(const QString& code) {
    return code.size() == 5 && code.mid(3, 2) == u"00" && !isGroupHeading(code);
}

QString lookupCode(const QString& code) {
    return code.trimmed().toUpper();
}

void setDefaults(MyServer& t) {
    const auto put = [&](const char* field, const Value& value) { t.FieldPut(field, value); };
    put("L_N_NAM", "bn-");
    put("L_S_NAM", "bs-");
    put("L_F_NAM", "bf-");
    put("L_G_NAM", "bg-");
    for (const char* f : {"L_N_LTP", "L_S_LTP", "L_F_LTP", "L_G_LTP"})
        put(f, "continuous");
    for (const char* f : {"LTSCALE", "LTSCALE_S", "LTSCALE_F", "LTSCALE_N"})
        put(f, "1");
    for (const char* f : {"L_N_FAR", "L_S_FAR", "L_F_FAR", "L_G_FAR"})
        put(f, "  7");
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
}

}  // namespace catalogue

}  // namespace marovelion
