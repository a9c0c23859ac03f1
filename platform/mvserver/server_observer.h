// What a table object tells the objects bound to it (windows, pages, adapters).
//
// The codes are those of the class library's data windows: a bound object hears every change
// of the table's position or current record, and decides itself what to redraw. The table
// object knows its observers only through this interface, so the table layer needs no window
// library.
#pragma once

namespace platform::mvserver {

enum NotifyCode : int {
    NOTIFYFIELDCHANGE = 1,   // a field of the current record was changed (FieldPut)
    NOTIFYCLOSE = 2,         // the table is being closed
    NOTIFYCOMPLETION = 3,    // show the current record anew (sent by callers after positioning)
    NOTIFYINTENTTOMOVE = 4,  // the record pointer is about to move
    NOTIFYRECORDCHANGE = 5,  // another record is current (Skip, GoTo, Seek, Refresh)
    NOTIFYGOBOTTOM = 6,
    NOTIFYGOTOP = 7,
    NOTIFYDELETE = 8,
    NOTIFYAPPEND = 9,
    NOTIFYFILECHANGE = 10  // the current record was changed elsewhere; it has been re-read
};

class ServerObserver {
public:
    virtual ~ServerObserver() = default;
    virtual void Notify(int code) = 0;
};

}  // namespace platform::mvserver
