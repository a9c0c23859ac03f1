/*
 * Sorts a run-time error record into one of five outcomes and carries it out. oleErrorAction only
 * classifies and touches neither boxes nor the store; OLEERROR acts on its answer. Four outcomes
 * end in abandonOperation, while the fifth hands the record to the handler that
 * keepStandardErrorHandler put into the named store.
 */
#include "app/core/cad/acad_ole_error.h"

#include "platform/gui/modal_seam.h"

namespace marovelion {

using namespace platform::gui;

OleErrorAction oleErrorAction(const ErrorRecord& record) {
    const QString& sub = record.SubSystem;
    if (sub.startsWith(QLatin1String("OLE Automation Client"), Qt::CaseSensitive))
        return OleErrorAction::AbandonSilently;
    if (sub.startsWith(QLatin1String("AutoCAD"), Qt::CaseSensitive)) return OleErrorAction::ShowDescription;
    // Case is ignored from here on for the thumbnail names alone: "dwgthu~1" matches, while
    // "autocad.application" has failed the test above and ends as PassOn.
    const QString upper = sub.toUpper();
    if (upper.startsWith(QLatin1String("DWGTHU~")) || upper.startsWith(QLatin1String("DWGTHUMBNAIL")))
        return OleErrorAction::ShowPreviewFormat;
    if (sub == QLatin1String("BASE") && record.GenCode == 21) return OleErrorAction::ShowFileOpenError;
    return OleErrorAction::PassOn;
}

void OLEERROR(const ErrorRecord& record) {
    ModalSeam& seam = ModalSeam::instance();
    switch (oleErrorAction(record)) {
    case OleErrorAction::AbandonSilently: break;
    case OleErrorAction::ShowDescription:
        seam.messageBox(nullptr, QStringLiteral("Systemmeldung"), record.Description, MB_OK | MB_ICONWARNING);
        break;
    case OleErrorAction::ShowPreviewFormat:
        seam.messageBox(nullptr, QStringLiteral("Systemmeldung"),
                        QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"),
                        MB_OK | MB_ICONWARNING);
        break;
    case OleErrorAction::ShowFileOpenError:
        seam.messageBox(nullptr, QStringLiteral("Fehler"),
                        QStringLiteral("Ich konnte die Datei ") + record.FileName + QStringLiteral(" nicht öffnen!"),
                        MB_OK | MB_ICONERROR);
        break;
    case OleErrorAction::PassOn: {
        seam.beep(MB_ICONHAND);
        const QVariant kept = GetGlobal(QStringLiteral("BSTDERROR"));
        if (kept.canConvert<GlobalObjectPtr>()) {
            auto object = std::dynamic_pointer_cast<ErrorHandlerObject>(kept.value<GlobalObjectPtr>());
            // With no entry, an object of another type or a handler cleared by Destroy, the beep
            // is all that happens.
            if (object && object->handler()) object->handler()(record);
        }
        // Leaving here skips abandonOperation, so the code that raised the error carries on once
        // the kept handler returns.
        return;
    }
    }
    abandonOperation(record);
}

void keepStandardErrorHandler(ErrorHandler handler) {
    SetGlobal(QStringLiteral("BSTDERROR"),
              QVariant::fromValue(GlobalObjectPtr(std::make_shared<ErrorHandlerObject>(std::move(handler)))));
}

}  // namespace marovelion
