// The program's entries in AutoCAD's support path.
//
// All entries derive from the SYS directory (which ends in "\SYS\"), upper-cased, by
// replacing "\SYS\" with "\SYS", "\PRG", "\GFK", "\USR", "\MNU" and "\DGM". The DGM entry is
// wanted only for a product whose name holds "MAROVELION" and when the terrain-model module
// "VENTHOLM.ARX" lies in the DGM directory. An entry is present when its text occurs anywhere
// in the support path (with regard to case).
#pragma once

#include <QString>

#include <functional>

namespace marovelion {

struct SupportPathEntries {
    QString sys, prg, gfk, usr, mnu, dgm;
    bool dgmForProduct = false;  // the product name holds "MAROVELION" (the DGM entry is logged)
    bool dgmWanted = false;      // ... and VENTHOLM.ARX lies in the DGM directory
};

// `fileExists` is asked for the Windows path of VENTHOLM.ARX.
SupportPathEntries supportPathEntries(const QString& sysPath, const QString& productName,
                                      const std::function<bool(const QString&)>& fileExists);

// The entries missing from `supportPath`, in the order SYS, PRG, GFK, USR, MNU, DGM, joined by
// ";" (no trailing ";"); empty when all are present.
QString missingSupportEntries(const SupportPathEntries& entries, const QString& supportPath);

// The text of the box that announces the change; `collection` ends with ";".
QString supportPathBoxText(const QString& collection);

}  // namespace marovelion
