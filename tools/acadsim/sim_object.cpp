#include "tools/acadsim/sim_object.h"

namespace acadsim {

QVariant objectValue(SimObject* object) { return QVariant::fromValue(SimObjectRef{object}); }

SimObject* objectOf(const QVariant& value) {
    if (!value.canConvert<SimObjectRef>() || value.metaType() != QMetaType::fromType<SimObjectRef>()) return nullptr;
    return value.value<SimObjectRef>().object;
}

bool isMember(const QString& member, const char* name) {
    return member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

SimAnswer unknownMember(const SimObject& object, const QString& member) {
    SimAnswer answer = SimAnswer::error(QStringLiteral("Unbekannter Name: %1.%2").arg(object.className(), member));
    answer.unknownMember = true;
    return answer;
}

bool textArg(const QVariantList& args, int i, QString* out) {
    if (i >= args.size() || !args[i].isValid()) return false;
    *out = args[i].toString();
    return true;
}

}  // namespace acadsim
