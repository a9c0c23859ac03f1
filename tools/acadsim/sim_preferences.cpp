#include "tools/acadsim/sim_preferences.h"

#include "tools/acadsim/sim_application.h"

namespace acadsim {

namespace {

const char kSupportPath[] = "ACAD";
const char kPrinterStyleSheetDir[] = "PrinterStyleSheetDir";

SimAnswer pathProperty(SimApplication* app, const char* valueName, CallKind kind, const QVariantList& args) {
    if (kind == CallKind::PropertyGet) return SimAnswer::value_(app->profileValue(QLatin1String(valueName)));
    if (kind == CallKind::PropertyPut && !args.isEmpty()) {
        app->setProfileValue(QLatin1String(valueName), args.last().toString());
        return SimAnswer::none();
    }
    return SimAnswer::error(QStringLiteral("Ungültiger Aufruf"));
}

SimAnswer activeProfileProperty(SimApplication* app, CallKind kind, const QVariantList& args) {
    if (kind == CallKind::PropertyGet) return SimAnswer::value_(app->activeProfile());
    if (kind == CallKind::PropertyPut && !args.isEmpty()) {
        // Release 14 makes a profile it does not know yet from the one in use.
        const QString wanted = args.last().toString();
        ProfileStore& store = app->profileStore();
        if (app->isRelease14() && !wanted.isEmpty() && !store.exists(wanted) && store.create(wanted))
            for (const char* name : {kSupportPath, kPrinterStyleSheetDir})
                store.setValue(wanted, QLatin1String(name), app->profileValue(QLatin1String(name)));
        if (!app->setActiveProfile(wanted))
            return SimAnswer::error(QStringLiteral("Profil %1 nicht gefunden").arg(args.last().toString()));
        return SimAnswer::none();
    }
    return SimAnswer::error(QStringLiteral("Ungültiger Aufruf"));
}

}  // namespace

SimAnswer SimFilesPreferences::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    if (isMember(member, "SupportPath")) return pathProperty(app_, kSupportPath, kind, args);
    if (isMember(member, "PrinterStyleSheetPath")) return pathProperty(app_, kPrinterStyleSheetDir, kind, args);
    return unknownMember(*this, member);
}

SimAnswer SimProfiles::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    if (isMember(member, "ActiveProfile")) return activeProfileProperty(app_, kind, args);
    if (isMember(member, "CopyProfile") && kind == CallKind::Method) {
        QString from, to;
        if (!textArg(args, 0, &from) || !textArg(args, 1, &to) || to.isEmpty())
            return SimAnswer::error(QStringLiteral("Argument fehlt"));
        ProfileStore& store = app_->profileStore();
        if (!store.exists(from)) return SimAnswer::error(QStringLiteral("Profil %1 nicht gefunden").arg(from));
        if (!store.create(to)) return SimAnswer::error(QStringLiteral("Profil %1 kann nicht angelegt werden").arg(to));
        for (const char* name : {kSupportPath, kPrinterStyleSheetDir})
            store.setValue(to, QLatin1String(name), store.value(from, QLatin1String(name)));
        return SimAnswer::none();
    }
    if (isMember(member, "GetAllProfileNames") && kind == CallKind::Method)
        return SimAnswer::value_(QVariant(app_->profileStore().profiles()));
    return unknownMember(*this, member);
}

SimAnswer SimPreferences::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    if (app_->isRelease14()) {
        if (isMember(member, "SupportPath")) return pathProperty(app_, kSupportPath, kind, args);
        if (isMember(member, "ActiveProfile")) return activeProfileProperty(app_, kind, args);
        return unknownMember(*this, member);
    }
    if (isMember(member, "Files") && kind == CallKind::PropertyGet) return SimAnswer::value_(objectValue(&files_));
    if (isMember(member, "Profiles") && kind == CallKind::PropertyGet)
        return SimAnswer::value_(objectValue(&profiles_));
    return unknownMember(*this, member);
}

}  // namespace acadsim
