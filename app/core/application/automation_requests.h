// The automation requests of the application object MRV2000 (declared in application.h,
// defined in automation_requests.cpp), as clients of "Marovelion2000.Application" call them.
//
// Arguments arrive as texts; a code, key or box type is trimmed and upper-cased before use.
// Every request but IMPORTPOINTSFROMDB, STARTOBJVW, CREATEDB and OPENDB writes one line
// beginning "ActiveX-Anfrage: " to the program log. No request fails towards the client: an
// unknown key or box type, a code that is not found, a table that could not be opened all
// answer the empty text, "0" or a box that says so.
//
//   SHOWGESETZ(law)                     the shell's law text; no value
//   GETSYSTEMINFO(key)                  LAUFWERK, DBK-PFAD, SYS-/GFK-/USR-/PRG-/DGM-PFAD (the
//                                       working directory with every "DBK" replaced, case-
//                                       sensitively), AKTIVES-PROJEKT; else ""
//   SHOWMESSAGE(type, text)             INFO/WARNING/ERROR box ("|" = line break), KVNT_INFO the
//                                       about window, any other type the box "Messagebox vom
//                                       Typ <type> nicht verfügbar!" under "Programmfehler"
//   COPY(text)                          the clipboard holds the text, "|" as CR LF; answers 1
//   OPEN<X>DB / CLOSE<X>DB              X = ARCINFO, STADTBAU, VDKS: "1" opened/closed now, "0"
//                                       already open / not open
//   CODE<X>TOMRV(code)                  the catalogue code (CODE_NR) stored for the code
//   GETVDKSDESCRIPTION / GETVDKSSPECIFY(code), GETVDKSFIELD(field, code)
//   IMPORTPOINTSFROMDB                  binds or starts "vrpoints.application" when IMPPOINT.EXE
//                                       is in the data directory; 1 when reached, else 0
//   STARTOBJVW(code[, page])            the object catalogue through the shell; the app object
//   CREATEDB(file, fields) / OPENDB(file)   see automation_tables.h
//
// A look-up opens its table when it is not open and leaves it open; a code is found only as a
// complete key (a code that is only the beginning of a stored one is not found).
#pragma once

#include "app/core/application/application.h"

namespace marovelion {}  // namespace marovelion
