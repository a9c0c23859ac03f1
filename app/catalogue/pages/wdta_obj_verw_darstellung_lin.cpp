/*
 * Runs the page on which a line gets its form: six radio buttons, one preview picture and four sub
 * pages for the forms that need more input. A click writes the code to MODE, changes the picture,
 * notifies the edge signature page, shows the matching sub pages and sets LINIENTYP. A load takes
 * picture and buttons from the record, and the control check then settles the sub pages from the
 * button group. The current code and the last known side are kept so that the picture can be drawn
 * again when the page is shown.
 */
#include "app/catalogue/pages/wdta_obj_verw_darstellung_lin.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/page_support.h"
#include "app/catalogue/pages/wdta_sub_ae_block.h"
#include "app/catalogue/pages/wdta_sub_dop_poly.h"
#include "app/catalogue/pages/wdta_sub_drei_poly.h"
#include "app/catalogue/pages/wdta_sub_stellplatz.h"

#include <QPainter>
#include <QShowEvent>

namespace marovelion {

namespace {

// The code list in its own order, which gives LINIENTYP (not the order of the buttons).
const char* const kCodes[6] = {"MARKI", "MARKI2", "MARKI3", "MARKI6", "MARKI9", "MARK10"};

// The code is both the button's value in the group and the text written to MODE.
struct FormButton {
    const char* name;
    const char* caption;
    const char* code;
};
// Listed from top to bottom as shown, with ids 110 to 115. The order differs from kCodes: MARKI9
// is the third button but gives LINIENTYP 5, so a button's index must not be used as its position.
const FormButton kButtons[6] = {
    {"RDBSWLINIE", "Polylinie", "MARKI"},
    {"RDBSWDOPPELPOLY", "Doppelte Polylinie", "MARKI2"},
    {"RDBSWDREIPOLY", "Dreifache Polyline", "MARKI9"},
    {"RDBSWPOLYBLOCK", "Polylinie mit Anfangs- und Endblock", "MARKI3"},
    {"RDBSWPOLYRS", "Polylinie mit Randsignatur", "MARKI6"},
    {"RDBSWPOLYSTP", "Polylinie mit Stellplätzen", "MARK10"},
};

// The index in this table is shared by the switch in linearPreviewPicture, by previews_ and by
// SHOWBMP, so a new or moved entry has to be followed in all three. There are seven pictures for
// six codes because MARKI2 has one for each side.
const char* const kPictures[7] = {"BMPOVDARSTLINIE",      "BMPOVDARSTDOPPPOLY",  "BMPOVDARSTDOPPPOLYLI",
                                  "BMPOVDARSTDREIPOLYLI", "BMPOVDARSTPOLYBLOCK", "BMPOVDARSTLINIEBLOCK",
                                  "BMPOVDARSTLINIESTP"};

int pictureIndex(const QString& resource) {
    for (int i = 0; i < 7; ++i)
        if (resource == QLatin1String(kPictures[i])) return i;
    return -1;
}

}  // namespace

// An unknown name gives a null pixmap. The pictures are painted here, so the names serve only as
// keys.
QPixmap linearPreviewPicture(const QString& resource) {
    const int index = pictureIndex(resource);
    if (index < 0) return {};
    // The coordinates in each case are fixed for its size: 32 pixels for pictures 0, 5 and 6, and
    // 64 for the others. A picture moved to the other size needs new coordinates.
    const bool small = index == 0 || index == 5 || index == 6;
    const int size = small ? 32 : 64;
    QPixmap pm(size, size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const QPen line(Qt::black, 1);
    const double mid = size / 2.0;
    switch (index) {
    case 0:  // a single line
        p.setPen(line);
        p.drawLine(QPointF(3, mid), QPointF(size - 3, mid));
        break;
    case 1:  // a wide second polyline on the right (below, walking left to right)
    case 2:  // the same on the left
        p.setPen(line);
        p.drawLine(QPointF(4, 26), QPointF(60, 26));
        // The flat cap ends the five-pixel line exactly at x 4 and 60, level with the thin one; a
        // square cap would make it longer.
        p.setPen(QPen(QColor(200, 40, 40), 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, index == 1 ? 38 : 14), QPointF(60, index == 1 ? 38 : 14));
        break;
    case 3:  // a wide and a dashed polyline beside it
        p.setPen(line);
        p.drawLine(QPointF(4, 20), QPointF(60, 20));
        p.setPen(QPen(QColor(200, 40, 40), 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 32), QPointF(60, 32));
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(QPointF(4, 44), QPointF(60, 44));
        break;
    case 4:  // a circular block at the start, a square one at the end
        p.setPen(line);
        p.drawLine(QPointF(14, 32), QPointF(50, 32));
        p.setBrush(Qt::black);
        // The circle around x 9 with radius 5 touches the line's start at 14, and the square
        // begins at its end, 50.
        p.drawEllipse(QPointF(9, 32), 5, 5);
        p.drawRect(QRectF(50, 27, 10, 10));
        break;
    case 5:  // signature blocks along the line
        p.setPen(line);
        p.drawLine(QPointF(2, 12), QPointF(30, 12));
        // x takes 5, 13, 21 and 29, which gives four blocks just under the line at y 12.
        for (int x = 5; x < 30; x += 8) p.fillRect(QRectF(x, 13, 4, 5), Qt::black);
        break;
    case 6:  // parking spaces and a tree along the line
        p.setPen(line);
        p.drawLine(QPointF(2, 24), QPointF(30, 24));
        // x takes 2, 8, 14 and 20; the boxes are 6 wide, so neighbours share a side, and they
        // reach down to the line at 10 + 14 = 24.
        for (int x = 2; x <= 22; x += 6) p.drawRect(QRectF(x, 10, 6, 14));
        p.setBrush(QColor(40, 140, 40));
        p.drawEllipse(QPointF(27, 14), 3.5, 3.5);
        break;
    }
    return pm;
}

wdtaObjVerwDarstellungLin_Gen::wdtaObjVerwDarstellungLin_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwDarstellungLin_Gen")) {
    setLayoutSize(320, 200);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    oDCRBGSW = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Schwarz-/Weiß- und Farb-Fassung"), 100),
                     100, QStringLiteral("RBGSW"), 2, 2, 150, 196);
    // The buttons are children of the group, so their positions count from its corner. The last
    // one ends at 12 + 70 + 10 = 92, above the picture at 110.
    for (int i = 0; i < 6; ++i) {
        oDCFORM[i] = place(new QRadioButton(QString::fromUtf8(kButtons[i].caption), oDCRBGSW), 110 + i,
                           QString::fromLatin1(kButtons[i].name), 6, 12 + 14 * i, 144, 10);
        oDCRBGSW->AddButton(oDCFORM[i], QString::fromLatin1(kButtons[i].code));
    }
    oDCBMPSW = place(new QLabel(s), 101, QStringLiteral("BMPSW"), 48, 110, 64, 64);
    oDCBMPSW->setAlignment(Qt::AlignCenter);
    // The picture lies inside the group's frame but is a child of the surface, so it must stay
    // above the group to be seen. For the same reason CHKCONTROLS has to switch it separately.
    oDCBMPSW->raise();
    // The sub pages in their order of creation; the double polyline above the triple one.
    oSFwdtaSubStellplatz =
        place(new wdtaSubStellplatz(host, s), 126, QStringLiteral("wdtaSubStellplatz"), 156, 2, 150, 196);
    // Three sub pages start at the same corner, so only one of them may be visible at a time. The
    // double polyline ends at 2 + 62 = 64 and the triple one starts at 66, so these two can be
    // shown together.
    oSFwdtaSubAEBlock = place(new wdtaSubAEBlock(host, s), 127, QStringLiteral("wdtaSubAEBlock"), 156, 2, 150, 80);
    oSFwdtaSubDopPoly = place(new wdtaSubDopPoly(host, s), 128, QStringLiteral("wdtaSubDopPoly"), 156, 2, 150, 62);
    oSFwdtaSubDreiPoly = place(new wdtaSubDreiPoly(host, s), 129, QStringLiteral("wdtaSubDreiPoly"), 156, 66, 150, 62);
    for (QWidget* sub : std::initializer_list<QWidget*>{oSFwdtaSubStellplatz, oSFwdtaSubAEBlock, oSFwdtaSubDopPoly,
                                                        oSFwdtaSubDreiPoly})
        sub->show();
}

wdtaObjVerwDarstellungLin::wdtaObjVerwDarstellungLin(CataloguePageHost& host, QWidget* parent)
    : wdtaObjVerwDarstellungLin_Gen(host, parent) {
    // The clicked signal comes from a click, not from a value set by the program, so loading a
    // record does not write MODE back.
    for (QRadioButton* b : oDCFORM) connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    // Painted once for the life of the page, and before the SHOWBMP call below, which takes its
    // picture from here.
    for (int i = 0; i < 7; ++i) previews_[i] = linearPreviewPicture(QString::fromLatin1(kPictures[i]));
    // The record's form and its preview, as far as the table has a record yet.
    const dbObjVerw& t = Host().Table();
    // Without a record the code is empty, SHOWBMP finds no picture for it and the label stays
    // blank.
    currentCode_ = t.Used() ? t.FieldGetTrim("MODE") : QString();
    pages::setGroupValue(oDCRBGSW, currentCode_);
    SHOWBMP(QStringLiteral("SW"), currentCode_, recordSide());
}

// Counts from 1, so MARKI gives 1 and MARK10 gives 6; 0 means that the code is not in the list.
int wdtaObjVerwDarstellungLin::codePosition(const QString& code) {
    for (int i = 0; i < 6; ++i)
        if (code == QLatin1String(kCodes[i])) return i + 1;
    return 0;
}

// With no record to read, the side of the last drawing stands in, so the picture does not flip at
// the end of the table.
double wdtaObjVerwDarstellungLin::recordSide() const {
    const dbObjVerw& t = Host().Table();
    if (!t.Used() || t.EoF()) return lastSide_;
    return t.FieldGet("RSFP1VSZ").numberValue();
}

void wdtaObjVerwDarstellungLin::NOTIFY(int code) {
    // A check request ends here in either case and does not reach the base class; while this
    // page's own tab is the current one it changes nothing.
    if (code == kCheckControls) {
        if (Host().State().CURRENTTAB() != kLinearPage) CHKCONTROLS();
        return;
    }
    CataloguePage::NOTIFY(code);
}

platform::Status wdtaObjVerwDarstellungLin::LoadFromRecord() {
    dbObjVerw* t = BoundTable();
    const QString mode = t->FieldGetTrim("MODE");
    currentCode_ = mode.contains(QLatin1String("MARK")) ? mode : QStringLiteral("MARKI");
    SHOWBMP(QStringLiteral("SW"), currentCode_, recordSide());
    // Only a line sets LINIENTYP; for an area or a point the fallback MARKI would otherwise store
    // a 1.
    if (Host().State().NTOPO() == 2) Host().State().setLINIENTYP(codePosition(currentCode_));
    pages::setGroupValue(oDCRBGSW, mode.toUpper());
    return {};
}

void wdtaObjVerwDarstellungLin::CHKCONTROLS() {
    const unsigned kind = Host().State().NTOPO();
    if (kind == CatalogueWindowState::kNoDesignation) {
        DISABLECONTROLS();
        return;
    }
    // The group carries its buttons; the preview follows the group.
    if (kind != 2)
        pages::setEnabledEach({oDCRBGSW, oDCBMPSW}, false);
    else
        pages::setEnabledEach({oDCRBGSW, oDCBMPSW}, true);
    // Must run before the sub pages are disabled below, because it enables each one it shows.
    CHKSUBSTELLPLATZ();
    // The sub pages show what the stored form needs whatever the kind, but they apply to a line
    // only: enabled, they would keep the tab of an area or a point green.
    if (kind != 2)
        pages::setEnabledEach({oSFwdtaSubStellplatz, oSFwdtaSubAEBlock, oSFwdtaSubDopPoly, oSFwdtaSubDreiPoly}, false);
}

// Shows the sub pages the chosen form needs: MARKI9 uses both polyline pages, while MARKI and
// MARKI6 use none. It reads the group and not currentCode_, so the group must hold its value
// first.
void wdtaObjVerwDarstellungLin::CHKSUBSTELLPLATZ() {
    const QString form = pages::groupText(oDCRBGSW).toUpper();
    const bool stellplatz = form == u"MARK10";
    const bool aeBlock = form == u"MARKI3";
    const bool dopPoly = form == u"MARKI2" || form == u"MARKI9";
    const bool dreiPoly = form == u"MARKI9";
    const std::pair<QWidget*, bool> rule[4] = {{oSFwdtaSubStellplatz, stellplatz},
                                               {oSFwdtaSubAEBlock, aeBlock},
                                               {oSFwdtaSubDopPoly, dopPoly},
                                               {oSFwdtaSubDreiPoly, dreiPoly}};
    for (const auto& [sub, shown] : rule) {
        // A hidden sub page keeps its enabled state and what was typed into it.
        sub->setVisible(shown);
        // Enables only a page that was itself disabled; isEnabled() would also be false under a
        // disabled parent.
        if (shown && sub->testAttribute(Qt::WA_ForceDisabled)) sub->setEnabled(true);
    }
}

void wdtaObjVerwDarstellungLin::ButtonClick(QAbstractButton* control) {
    // The group already holds the new choice when the clicked signal arrives.
    const QString chosen = pages::groupText(oDCRBGSW);
    if (std::find(oDCFORM.begin(), oDCFORM.end(), control) != oDCFORM.end()) {
        pages::putField(*this, QStringLiteral("MODE"), chosen);
        // The flag is set before the edge signature page is notified, so that the page finds the
        // new value. Page() may give null, in which case nobody is told.
        Host().State().setLSWRS(chosen == u"MARKI6");
        SHOWBMP(QStringLiteral("SW"), chosen, recordSide());
        if (CataloguePage* rs = Host().Page(kEdgeSignaturePage)) rs->NOTIFY(kDependencyChanged);
    }
    currentCode_ = chosen;
    CHKSUBSTELLPLATZ();
    // Set without asking for NTOPO, unlike in LoadFromRecord, since the buttons are enabled only
    // for a line.
    Host().State().setLINIENTYP(codePosition(currentCode_));
}

void wdtaObjVerwDarstellungLin::SHOWBMP(const QString& version, const QString& code, double side) {
    if (version != u"SW") return;
    // Kept even when the code has no picture, because recordSide falls back on it.
    lastSide_ = side;
    // Only MARKI2 depends on the side: exactly 1 gives picture 1, on the right, and any other
    // value, 0 included, gives picture 2, on the left.
    int index = -1;
    if (code == u"MARKI")
        index = 0;
    else if (code == u"MARKI2")
        index = side == 1 ? 1 : 2;
    else if (code == u"MARKI9")
        index = 3;
    else if (code == u"MARKI3")
        index = 4;
    else if (code == u"MARKI6")
        index = 5;
    else if (code == u"MARK10")
        index = 6;
    if (index < 0) return;  // the area keeps what it showed
    oDCBMPSW->setPixmap(previews_[index]);
    shownPicture_ = QString::fromLatin1(kPictures[index]);
}

// Reads the side from the record again, so a value changed while the page was hidden shows in the
// picture.
void wdtaObjVerwDarstellungLin::showEvent(QShowEvent* event) {
    wdtaObjVerwDarstellungLin_Gen::showEvent(event);
    SHOWBMP(QStringLiteral("SW"), currentCode_, recordSide());
}

namespace {
// Constructed at program start; the page is made by this function when the key DARSTELL_LIN is
// asked for.
const CataloguePageRegistration registration(QStringLiteral("DARSTELL_LIN"),
                                             [](CataloguePageHost& host, QWidget* parent) {
                                                 return new wdtaObjVerwDarstellungLin(host, parent);
                                             });
}  // namespace

}  // namespace marovelion
