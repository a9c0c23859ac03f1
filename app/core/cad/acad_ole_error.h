// OLEERROR: the program-wide error handler installed after AutoCAD was started.
//
// It decides by the error record which run-time errors are shown and which are passed on:
//   1 SubSystem begins with "OLE Automation Client"          abandon, nothing shown
//   2 SubSystem begins with "AutoCAD"                        warning "Systemmeldung" with the
//                                                            description, then abandon
//   3 SubSystem (upper case) begins with "DWGTHU~" or
//     "DWGTHUMBNAIL"                                         warning "Systemmeldung" on the
//                                                            preview format, then abandon
//   4 SubSystem is exactly "BASE" and GenCode is 21          error box "Fehler" naming the
//                                                            file, then abandon
//   5 anything else                                          error beep, then the handler kept
//                                                            under BSTDERROR in the named store
// "Begins with" compares with regard to case. Boxes go through the modal seam, without owner.
#pragma once

#include "app/core/cad/acad_error.h"

#include "lib/global_store.h"

namespace marovelion {

enum class OleErrorAction { AbandonSilently, ShowDescription, ShowPreviewFormat, ShowFileOpenError, PassOn };

// The row of the table that an error record falls under.
OleErrorAction oleErrorAction(const ErrorRecord& record);

void OLEERROR(const ErrorRecord& record);

// The store entry under BSTDERROR: an error handler as a named-store object.
class ErrorHandlerObject : public GlobalObject {
public:
    explicit ErrorHandlerObject(ErrorHandler handler) : handler_(std::move(handler)) {}
    QString ClassName() const override { return QStringLiteral("ERRORHANDLER"); }
    void Destroy() override { handler_ = nullptr; }
    const ErrorHandler& handler() const { return handler_; }

private:
    ErrorHandler handler_;
};

// Keeps `handler` under BSTDERROR (the start-up keeps the handler in force before OLEERROR).
void keepStandardErrorHandler(ErrorHandler handler);

}  // namespace marovelion
