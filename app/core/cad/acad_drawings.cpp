// New and open drawings.
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_retry.h"
#include "app/core/common/program_log.h"
#include "platform/fs/path_map.h"

#include <QFileInfo>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::CallKind;
using platform::com::Variant;

// The whole block is one attempt under the retry rule, so a failing automation call starts it
// again from the top. The document leaves through begun, which stays a null handle when
// gcAcadVersion names no known release.
AutomationClient AcadLink::beginNewDrawing(const QString& templateName) {
    AutomationClient begun;
    acadRetry(
        *clock_, clock_->now(),
        [&] {
            // Clears what an earlier attempt stored, so a later one that fails cannot hand out its
            // document.
            begun = AutomationClient();
            const Variant templ(templateName);
            switch (acadReleaseFifteenFirst(gcAcadVersion)) {
            case AcadRelease::R15: {
                AutomationClient doc =
                    acadcall::object(acadcall::invoke(OACAD, QStringLiteral("ActiveDocument"), CallKind::Get));
                const Variant sdi =
                    acadcall::invoke(doc, QStringLiteral("GetVariable"), CallKind::Method, {Variant("SDI")});
                // SDI above 0 means one drawing at a time: New replaces the current drawing, so
                // the active document must be read again afterwards. With SDI 0 the Documents
                // collection adds a drawing and answers it directly.
                if (sdi.number() > 0) {
                    acadcall::invoke(doc, QStringLiteral("New"), CallKind::Method, {templ});
                    begun = acadcall::object(acadcall::invoke(OACAD, QStringLiteral("ActiveDocument"), CallKind::Get));
                } else {
                    AutomationClient docs =
                        acadcall::object(acadcall::invoke(OACAD, QStringLiteral("Documents"), CallKind::Get));
                    begun = acadcall::object(acadcall::invoke(docs, QStringLiteral("Add"), CallKind::Method, {templ}));
                }
                break;
            }
            case AcadRelease::R14: {
                AutomationClient doc =
                    acadcall::object(acadcall::invoke(OACAD, QStringLiteral("ActiveDocument"), CallKind::Get));
                acadcall::invoke(doc, QStringLiteral("New"), CallKind::Method, {templ});
                begun = acadcall::object(acadcall::invoke(OACAD, QStringLiteral("ActiveDocument"), CallKind::Get));
                break;
            }
            case AcadRelease::None: break;
            }
            sendLisp(LispCall(QStringLiteral("F:STANDARD")));
            ACADSHOW();
        },
        [this] { return !acadReachable(); });
    return begun;
}

// Drops the handle, so the caller is not told whether a drawing was begun.
void AcadLink::ACADNEW(const QString& templateName) { beginNewDrawing(templateName); }

bool AcadLink::ACADOPEN(const QString& fileName, const QString& templateName) {
    bool begun = false;
    ScopedErrorHandler handler(ACADERROR);
    guarded([&] {
        ACADSETPROPERTY(AcadProperty::VISIBLE, Variant(true));
        auto native = platform::fs::nativePath(fileName);
        // A path that does not resolve, or that names a folder, counts as missing and leads to a
        // new drawing. For an unresolved path the answer is still false, because the check after
        // saving needs the native path too.
        if (native.ok() && QFileInfo(*native).isFile()) {
            ACADMETHOD(AcadOperation::OPEN, {Variant(fileName)});
            return;
        }
        const AutomationClient doc = beginNewDrawing(templateName);
        begun = !doc.isNull();
        // Saving whatever drawing is active would put another drawing of the user under
        // this name: only the drawing just begun is saved.
        const Variant active = ACADGETPROPERTY(AcadProperty::ACTIVEDOCUMENT);
        // The order matters: active is used as an object only once it is known to hold one.
        if (!begun || !active.isObject() || !(active.object() == doc.ref())) {
            LOGGING(QStringLiteral("Neue Zeichnung nicht begonnen, nicht gespeichert: ") + fileName);
            begun = false;
            return;
        }
        // SAVEAS acts on whatever document is active and not on doc, which is why the two had to
        // be the same just before.
        ACADMETHOD(AcadOperation::SAVEAS, {Variant(fileName)});
        // The answer tells the caller a drawing of that name now exists: a save the CAD program
        // refused or gave up on (a folder it may not write, a full disk) made none.
        if (!native.ok() || !QFileInfo(*native).isFile()) {
            LOGGING(QStringLiteral("Neue Zeichnung nicht gespeichert: ") + fileName);
            begun = false;
        }
    });
    return begun;
}

}  // namespace marovelion
