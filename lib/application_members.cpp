/*
 * Gives an automation object its common application properties, each backed by a lambda. The
 * lambdas that need more than the name keep a copy of the whole ApplicationMembers, so what its
 * callbacks refer to and the string behind defaultFilePath must live as long as the object answers
 * calls.
 */
#include "lib/application_members.h"

#include "platform/xbase/functions.h"

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;

// Fills the stored path on the first reading only; after that, or after a text was put, the
// program directory no longer counts.
QString defaultFilePathOf(QString& stored, const QString& programDirectory) {
    if (stored.isEmpty()) stored = programDirectory;
    return stored;
}

// "C:\PLAN" is stored as "C:\PLAN\", and a path that already ends with the backslash stays as it
// is. An empty text becomes "\", so it does not bring the program directory back.
QString putDefaultFilePath(QString& stored, const Variant& value) {
    if (value.isText()) {
        QString path = platform::xbase::Trim(value.text());
        if (!path.endsWith(u'\\')) path += u'\\';
        stored = path;
    }
    return stored;
}

void addApplicationMembers(platform::com::AutomationObject& object, const ApplicationMembers& m) {
    using R = Result<Variant>;
    platform::com::AutomationObject* self = &object;
    const auto itself = [self](CallContext&) -> R { return Variant(self); };
    object.addProperty(QStringLiteral("APPLICATION"), itself);
    object.addProperty(QStringLiteral("PARENT"), itself);
    object.addProperty(QStringLiteral("NAME"), [name = m.name](CallContext&) -> R { return Variant(name); });
    object.addProperty(QStringLiteral("FULLNAME"), [m](CallContext&) -> R { return Variant(m.fullName()); });
    object.addProperty(QStringLiteral("FULLNAMEDIRECTORY"),
                       [m](CallContext&) -> R { return Variant(m.fullNameDirectory()); });
    object.addProperty(QStringLiteral("DEFAULTVALUEDEFINITION"), [](CallContext&) -> R { return Variant("NAME"); });
    object.addProperty(
        QStringLiteral("INTERACTIVE"), [m](CallContext&) -> R { return Variant(m.interactive()); },
        [m](CallContext& c) -> R {
            // Anything but a logical is ignored; the answer is the state read back afterwards.
            if (c.arg(0).isLogical()) m.setInteractive(c.arg(0).logical());
            return Variant(m.interactive());
        });
    object.addProperty(
        QStringLiteral("VISIBLE"), [m](CallContext&) -> R { return Variant(m.visible()); },
        [m](CallContext& c) -> R { return Variant(m.setVisible(c.arg(0))); });
    object.addProperty(
        QStringLiteral("DEFAULTFILEPATH"),
        [m](CallContext&) -> R { return Variant(defaultFilePathOf(*m.defaultFilePath, m.fullNameDirectory())); },
        [m](CallContext& c) -> R { return Variant(putDefaultFilePath(*m.defaultFilePath, c.arg(0))); });
}
