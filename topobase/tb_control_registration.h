// The Topobase control's names and its registration in HKEY_CLASSES_ROOT.
//
// registerTopobaseControl() writes what registering the control's library "TOPOBASEX.OCX" wrote
// on Windows: "<ProgID>" = description, "<ProgID>\CLSID" = class id, "CLSID\{id}" = description,
// "CLSID\{id}\ProgID" = ProgID, "CLSID\{id}\InprocServer32" = the library file. It needs no
// widget and starts no program, so that the administrator's command-line program registers the
// control as Marovelion does; the control (topobasex1.h) announces itself with the same names.
#pragma once

#include "platform/base/result.h"

namespace marovelion {

inline constexpr char kTopobaseProgId[] = "TOPOBASEX.Topobasex1Ctrl.1";
inline constexpr char kTopobaseLibrary[] = "TOPOBASEX.OCX";
inline constexpr char kTopobaseClassId[] = "{6F1C2B8A-4E0D-4C47-9A5B-2D7E1F3C9B40}";
inline constexpr char kTopobaseDescription[] = "Topobasex1 Control";

// Writes the control's registration (HKEY_CLASSES_ROOT), as registering its library did; the
// first value that cannot be written ends it with the German reason.
platform::Status registerTopobaseControl();

}  // namespace marovelion
