// The project window's automation object: the members automation clients call by name on the
// shell's ACTIVEDOCUMENT. No member raises an error to the client; a request that cannot be
// served answers its empty result.
#include "app/projects/project_window.h"

#include "app/core/shell/window_automation.h"
#include "platform/com/automation_object.h"

namespace marovelion {

namespace {

using platform::Result;
using platform::com::AutomationObject;
using platform::com::CallContext;
using platform::com::Variant;

Result<Variant> answer(Variant v) { return Result<Variant>(std::move(v)); }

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
    offerAutomationObject(this, a);
}

}  // namespace marovelion
