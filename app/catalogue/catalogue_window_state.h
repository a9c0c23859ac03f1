// The window state of the catalogue window: what its pages read to decide, without reading the
// table, which of their controls apply (the kind of the current designation, how each version
// of an area is represented, the line form, the neutral-layer flags, the extra symbol), plus the
// lists the window reads once when it opens and its page position.
//
// derive() is a pure function of the current record (CatalogueStateInput): the window runs it on
// every record change. Between two record changes a page may overwrite a value to describe what
// the user has just chosen on it (the area display page sets LSWRS, the kind page NTOPO); the
// next derivation takes the values from the record again. Before the first derivation the flags
// are FALSE, the numbers 0 and the texts empty.
//
// Values the window alone writes (pages read them): BUSY, SUPPORTPATH, LINETYPES, CURRENTTAB.
#pragma once

#include <QString>
#include <QStringList>

class MyServer;

namespace marovelion {

// What the derivation reads of the current record.
struct CatalogueStateInput {
    bool noCurrentRecord = false;  // the table stands at its end or beginning
    QString codeNr;                // CODE_NR as stored
    QString flaeche;               // FLAECHE in its text form; empty when the field is empty
    QString mode;                  // MODE as stored
    QString darstNSw;              // DARST_N_SW
    QString darstNF;               // DARST_N_F
    QString mitSymb;               // MITSYMB

    // The current record of a catalogue table (a table that is not open has no current record).
    static CatalogueStateInput fromTable(const MyServer& table);
};

class CatalogueWindowState {
public:
    // The kind number of "no designation to edit".
    static constexpr unsigned kNoDesignation = 99;

    void derive(const CatalogueStateInput& record);

    // --- Derived from the record; pages may overwrite ------------------------------------
    // 1 area, 2 line, 3 point; 0 for an empty kind; 99 when there is nothing to edit.
    unsigned NTOPO() const { return nTopo_; }
    void setNTOPO(double kind);  // stored as an unsigned whole number (negative gives 0)
    bool LNOSYMBOL() const { return lNoSymbol_; }
    void setLNOSYMBOL(bool on) { lNoSymbol_ = on; }
    // The position of MODE in "MARKI", "MARKI2", "MARKI3", "MARKI6", "MARKI9"; 0 for none.
    // The linear page writes its own positions, with "MARK10" as 6.
    unsigned LINIENTYP() const { return linienTyp_; }
    void setLINIENTYP(double position);

    // The version flags: LSW* the black-and-white version, LFARB* the colour version.
    bool LSWSCHRAFF() const { return sw_.schraff; }
    bool LFARBSCHRAFF() const { return farb_.schraff; }
    bool LSWRS() const { return sw_.rs; }
    bool LFARBRS() const { return farb_.rs; }
    bool LSWPO() const { return sw_.po; }
    bool LFARBPO() const { return farb_.po; }
    bool LSWBS() const { return sw_.bs; }
    bool LFARBBS() const { return farb_.bs; }
    bool LSWPS() const { return sw_.ps; }
    bool LFARBPS() const { return farb_.ps; }
    bool LSWUS() const { return sw_.us; }
    bool LFARBUS() const { return farb_.us; }
    bool LSWKO() const { return sw_.ko; }
    bool LFARBKO() const { return farb_.ko; }
    bool LSWUM() const { return sw_.um; }
    bool LFARBUM() const { return farb_.um; }
    bool LSWNEUTRAL() const { return sw_.neutral; }
    bool LFARBNEUTRAL() const { return farb_.neutral; }
    void setLSWSCHRAFF(bool on) { sw_.schraff = on; }
    void setLFARBSCHRAFF(bool on) { farb_.schraff = on; }
    void setLSWRS(bool on) { sw_.rs = on; }
    void setLFARBRS(bool on) { farb_.rs = on; }
    void setLSWPO(bool on) { sw_.po = on; }
    void setLFARBPO(bool on) { farb_.po = on; }
    void setLSWBS(bool on) { sw_.bs = on; }
    void setLFARBBS(bool on) { farb_.bs = on; }
    void setLSWPS(bool on) { sw_.ps = on; }
    void setLFARBPS(bool on) { farb_.ps = on; }
    void setLSWUS(bool on) { sw_.us = on; }
    void setLFARBUS(bool on) { farb_.us = on; }
    void setLSWKO(bool on) { sw_.ko = on; }
    void setLFARBKO(bool on) { farb_.ko = on; }
    void setLSWUM(bool on) { sw_.um = on; }
    void setLFARBUM(bool on) { farb_.um = on; }
    void setLSWNEUTRAL(bool on) { sw_.neutral = on; }
    void setLFARBNEUTRAL(bool on) { farb_.neutral = on; }

    // The trimmed code of the record derived last.
    const QString& currentCode() const { return currentCode_; }

    // --- Kept by the window -----------------------------------------------------------------
    // TRUE while the window is being built and while it saves.
    bool BUSY() const { return busy_; }
    void setBusy(bool on) { busy_ = on; }
    // AutoCAD's support path split at ";", read once when the window opens; one empty entry
    // when it could not be read.
    const QStringList& SUPPORTPATH() const { return supportPath_; }
    void setSupportPath(QStringList path) { supportPath_ = std::move(path); }
    // "continuous" and the line types of AutoCAD's line-type files, read once.
    const QStringList& LINETYPES() const { return lineTypes_; }
    void setLineTypes(QStringList types) { lineTypes_ = std::move(types); }
    // The position (1-11) of the current, bound page; 0 when none.
    int CURRENTTAB() const { return currentTab_; }
    void setCurrentTab(int position) { currentTab_ = position; }

    bool operator==(const CatalogueWindowState&) const = default;

private:
    struct Version {
        bool schraff = false, rs = false, po = false, bs = false, ps = false, us = false, ko = false, um = false,
             neutral = false;
        bool operator==(const Version&) const = default;
    };
    unsigned nTopo_ = 0;
    bool lNoSymbol_ = false;
    unsigned linienTyp_ = 0;
    Version sw_;
    Version farb_;
    QString currentCode_;
    bool busy_ = false;
    QStringList supportPath_;
    QStringList lineTypes_;
    int currentTab_ = 0;
};

}  // namespace marovelion
