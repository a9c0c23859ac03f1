/*
 * Builds a page of two matching columns, b/w and colour, from one table of ids and names, and
 * keeps its radio buttons and check boxes in step with the bound record. A click writes the record
 * first, and the radio choice is then read back from it, so the screen follows what was stored.
 * Enabling has three layers: the window state decides whether a column is active, the closed
 * contour decides on the minimum spacing, and the corner choice decides on the corner group.
 * CHKECKCONTROLS reads the active flags and the radio choice, so it has to run after both are set.
 */
#include "app/catalogue/pages/wdta_obj_verw_rs.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/block_choice.h"
#include "app/catalogue/pages/page_support.h"

#include <QPainter>
#include <QShowEvent>

namespace marovelion {

namespace {

// A closed square contour, or an open one whose corner carries a block or none.
QPixmap contourPicture(int size, bool closed, bool corner) {
    QPixmap pm(size, size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The contour leaves a fifth of the size free on every side: at size 48 it runs from 9.6 to
    // 38.4, which leaves room for the blocks outside it.
    const double m = size * 0.2, e = size * 0.8;
    // No brush is set yet, so the closed square stays hollow; with the black brush set further
    // down it would be filled.
    p.setPen(QPen(Qt::black, 1));
    if (closed)
        p.drawRect(QRectF(m, m, e - m, e - m));
    else
        p.drawPolyline(QPolygonF({QPointF(m, m), QPointF(e, m), QPointF(e, e)}));
    // The blocks along the edge.
    p.setBrush(Qt::black);
    // Thirds of the edge: at size 48 the step is 9.6, so the two blocks of an edge are centred on
    // 19.2 and 28.8. The minus 2 below centres a block 4 wide.
    const double step = (e - m) / 3;
    for (int i = 1; i < 3; ++i) {
        p.drawRect(QRectF(m + i * step - 2, m - 5, 4, 4));
        p.drawRect(QRectF(e + 1, m + i * step - 2, 4, 4));
        // The open contour has just a top and a right edge, so the bottom and left blocks belong
        // to the closed one.
        if (closed) {
            p.drawRect(QRectF(m + i * step - 2, e + 1, 4, 4));
            p.drawRect(QRectF(m - 5, m + i * step - 2, 4, 4));
        }
    }
    // The dot sits on the bend of the open polyline, its top right point.
    if (corner) {
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(e, m), 4, 4);
    }
    return pm;
}

}  // namespace

QPixmap edgeSignaturePicture(const QString& resource) {
    if (resource == u"BMPOVSYMGESCHL") return contourPicture(48, true, false);
    if (resource == u"BMPOVSYMOFFECK") return contourPicture(64, false, true);
    if (resource == u"BMPOVSYMOFFOHNEECK") return contourPicture(64, false, false);
    if (resource == u"BMPARROWDOWN") {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A shaft from y 2 to 8 and a head from there to the tip at 14, both centred on x 8.
        p.drawRect(QRectF(6, 2, 4, 6));
        p.drawPolygon(QPolygonF({QPointF(2, 8), QPointF(14, 8), QPointF(8, 14)}));
        return pm;
    }
    return {};
}

// Leaves out ftMin, min and dreh on purpose: an active column does not yet mean that these are
// enabled. switchColumn adds them when it turns a column off; turning them on is left to
// radioFromRecord and CHKECKCONTROLS.
std::vector<QWidget*> wdtaObjVerwRS_Gen::Column::mainGroup() const {
    return {group,         ftName,  blk,           sucheDwg, ftIdeal,   einh,        ftRand, vsz,
            ftDarstellung, ftLinie, ftGeschlossen, ftMitEck, ftOhneEck, geschlossen, offen,  ohneEck};
}

// The controls that need an open contour with a corner element; dreh is here because it turns that
// element's block.
std::vector<QWidget*> wdtaObjVerwRS_Gen::Column::cornerGroup() const {
    return {ftEckHeading, ftEckBlock, eblk, nehmeEblk, sucheEblk, dreh};
}

wdtaObjVerwRS_Gen::wdtaObjVerwRS_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwRS_Gen")) {
    setLayoutSize(320, 206);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    // Ids and names are matched by position, and the code below picks them by index, so a new
    // entry shifts all those after it. The colour ids can't be derived from the b/w ones: the
    // corner block entries run 139, 140, 141 in one column and 146, 145, 144 in the other.
    struct Names {
        int id[24];
        const char* name[24];
        const char* caption;
        const char* ideal;
        const char* min;
    };
    // The order of Column's members.
    const Names names[2] = {
        {{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
          113, 114, 115, 116, 117, 118, 119, 142, 139, 140, 141, 147},
         {"RDBSW",
          "FTNAMESW",
          "RS_BLK",
          "PBSUCHEDWGSW",
          "FTIDEALSW",
          "RS_EINH",
          "FTABSTZWISW",
          "RS_MIN",
          "FTABSTRANDSW",
          "RS_VSZ",
          "CHKDREHSW",
          "FTDARSTELLUNGSW",
          "FTLINIEDARSTELLUNGSW",
          "FTGESCHLOSSENSW",
          "FTMITECKSW",
          "FTOHNEECKSW",
          "RDBKONTURGESCHLOSSENSW",
          "RDBKONTUROFFENSW",
          "RDBOHNEECKELEMENTSW",
          "FTDARSTELLUNGECKELEMENTSW",
          "FTECKBLOCKSW",
          "RS_EBLK_SW",
          "PBSUCHEEBLKSW",
          "PBNEHMEEBLKSW"},
         "Scharz-/Weiß-Fassung",
         "Idealabstand zwischen zwei Blöcken:",
         "Mindestabstand zwischen zwei Blöcken:"},
        {{120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131,
          132, 133, 134, 135, 136, 137, 138, 143, 146, 145, 144, 148},
         {"RDBF",
          "TXTBLOCK",
          "RS_BLK_F",
          "PBSUCHEDWGF",
          "TXTABSTAND",
          "RS_EINH_F",
          "TXTABSTZWI",
          "RS_MIN_F",
          "TXTABSTRAND",
          "RS_VSZ_F",
          "CHKDREHF",
          "FTDARSTELLUNG",
          "FTLINIEDARSTELLUNG",
          "FTGESCHLOSSEN",
          "FTMITECK",
          "FTOHNEECK",
          "RDBKONTURGESCHLOSSENF",
          "RDBKONTUROFFENF",
          "RDBOHNEECKELEMENTF",
          "FTDARSTELLUNGECKELEMENTF",
          "FTECKBLOCKF",
          "RS_EBLK_F",
          "PBSUCHEEBLKF",
          "PBNEHMEEBLKF"},
         "Farbfassung",
         "Idealabstand zwischen Blöcken:",
         "Mindestabstand zwischen Blöcken:"},
    };
    const QString offsetTip =
        QStringLiteral("positive Werte = Versatz nach innen, negative Werte = Versatz nach außen");
    for (int v = 0; v < 2; ++v) {
        Column& c = v == 0 ? sw_ : f_;
        const Names& n = names[v];
        // The columns start at 2 and 156; with a width of 150 that leaves a gap of 4 between them.
        const int x = 2 + 154 * v;
        auto nm = [&n](int i) { return QString::fromLatin1(n.name[i]); };
        c.group = place(new platform::gui::RadioButtonGroup(s, QString::fromUtf8(n.caption), n.id[0]), n.id[0], nm(0),
                        x, 2, 150, 202);
        c.ftName = place(new QLabel(QStringLiteral("Block:"), s), n.id[1], nm(1), x + 6, 14, 26, 9);
        c.blk = place(new sleStandard(s, n.id[2]), n.id[2], nm(2), x + 34, 12, 88, 12);
        c.sucheDwg = place(new QPushButton(QStringLiteral("..."), s), n.id[3], nm(3), x + 124, 12, 18, 12);
        c.ftIdeal = place(new QLabel(QString::fromUtf8(n.ideal), s), n.id[4], nm(4), x + 6, 27, 100, 16);
        c.einh = place(new sleStandard(s, n.id[5]), n.id[5], nm(5), x + 108, 29, 34, 12);
        c.ftMin = place(new QLabel(QString::fromUtf8(n.min), s), n.id[6], nm(6), x + 6, 44, 100, 16);
        c.min = place(new sleStandard(s, n.id[7]), n.id[7], nm(7), x + 108, 46, 34, 12);
        c.ftRand = place(new QLabel(QStringLiteral("Abstand vom Rand:"), s), n.id[8], nm(8), x + 6, 64, 100, 9);
        c.vsz = place(new sleStandard(s, n.id[9]), n.id[9], nm(9), x + 108, 62, 34, 12);
        c.vsz->setToolTip(offsetTip);
        c.ftDarstellung = place(new QLabel(QStringLiteral("Darstellung"), s), n.id[11], nm(11), x + 6, 78, 40, 9);
        c.ftLinie = place(new QLabel(s), n.id[12], nm(12), x + 48, 82, 94, 1);
        c.ftLinie->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        c.ftGeschlossen = place(new QLabel(QStringLiteral("geschlossen"), s), n.id[13], nm(13), x + 4, 88, 46, 16);
        c.ftMitEck = place(new QLabel(QStringLiteral("mit Eckelement"), s), n.id[14], nm(14), x + 52, 88, 46, 16);
        c.ftOhneEck = place(new QLabel(QStringLiteral("ohne Eckelement"), s), n.id[15], nm(15), x + 100, 88, 46, 16);
        // The long captions break into two lines within their column.
        for (QLabel* l : {c.ftIdeal, c.ftMin, c.ftGeschlossen, c.ftMitEck, c.ftOhneEck}) l->setWordWrap(true);
        for (QLabel* l : {c.ftGeschlossen, c.ftMitEck, c.ftOhneEck}) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const char* pictures[3] = {"BMPOVSYMGESCHL", "BMPOVSYMOFFECK", "BMPOVSYMOFFOHNEECK"};
        // Closed, open with corner, open without: pictures, ids and group values all follow this
        // order.
        QRadioButton** radios[3] = {&c.geschlossen, &c.offen, &c.ohneEck};
        // The radio buttons are children of the group, so their positions count from its corner
        // and leave x out; the captions above them lie on the surface and include it.
        for (int r = 0; r < 3; ++r) {
            *radios[r] = place(new QRadioButton(c.group), n.id[16 + r], nm(16 + r), 2 + 48 * r, 102, 46, 36);
            // The icon is shown at half the picture's size plus 8: 32 for the closed contour drawn
            // at 48, 40 for the open ones drawn at 64.
            const QPixmap pm = edgeSignaturePicture(QString::fromLatin1(pictures[r]));
            (*radios[r])->setIcon(QIcon(pm));
            (*radios[r])->setIconSize(pm.size() / 2 + QSize(8, 8));
            // The values "1", "2" and "3" are what radioFromRecord sets and CHKECKCONTROLS
            // compares with; they change together or not at all.
            c.group->AddButton(*radios[r], QString::number(r + 1));
        }
        c.ftEckHeading = place(new QLabel(QStringLiteral("Eckelement"), s), n.id[19], nm(19), x + 6, 146, 60, 9);
        c.ftEckBlock = place(new QLabel(QStringLiteral("Block:"), s), n.id[20], nm(20), x + 6, 162, 26, 9);
        c.eblk = place(new sleStandard(s, n.id[21]), n.id[21], nm(21), x + 34, 160, 88, 12);
        c.sucheEblk = place(new QPushButton(QStringLiteral("..."), s), n.id[22], nm(22), x + 124, 160, 18, 12);
        c.nehmeEblk = place(new QPushButton(s), n.id[23], nm(23), x + 70, 143, 18, 14);
        c.nehmeEblk->setIcon(QIcon(edgeSignaturePicture(QStringLiteral("BMPARROWDOWN"))));
        c.nehmeEblk->setToolTip(QStringLiteral("Block von Randsignatur übernehmen"));
        c.dreh =
            place(new QCheckBox(QStringLiteral("in Winkelmitte drehen:"), s), n.id[10], nm(10), x + 6, 178, 100, 11);
        c.dreh->setLayoutDirection(Qt::RightToLeft);  // the text left of the box
        // The group is a sibling of the controls within its frame, so they are raised above it.
        // The radio buttons are its own children and move with it, which is why the parent is
        // tested.
        for (QWidget* w : c.mainGroup())
            if (w != c.group && w->parentWidget() == s) w->raise();
        for (QWidget* w : c.cornerGroup()) w->raise();
        // mainGroup does not contain these two, so they are raised by themselves.
        c.ftMin->raise();
        c.min->raise();
    }
    oDCCHKDUMMY = place(new QCheckBox(QStringLiteral("CheckBox"), s), 100, QStringLiteral("CHKDUMMY"), 8, 194, 60, 10);
}

wdtaObjVerwRS::wdtaObjVerwRS(CataloguePageHost& host, QWidget* parent) : wdtaObjVerwRS_Gen(host, parent) {
    oDCCHKDUMMY->setEnabled(false);
    oDCCHKDUMMY->hide();
    // Bound to clicked, which Qt does not emit when code calls setChecked; so loading a record
    // does not write it back.
    for (const Column* c : {&sw_, &f_}) {
        for (QAbstractButton* b :
             std::initializer_list<QAbstractButton*>{c->geschlossen, c->offen, c->ohneEck, c->dreh})
            connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    }
    connect(sw_.sucheDwg, &QPushButton::clicked, this, [this] { PBSUCHEDWGSW(); });
    connect(f_.sucheDwg, &QPushButton::clicked, this, [this] { PBSUCHEDWGF(); });
    connect(sw_.sucheEblk, &QPushButton::clicked, this, [this] { PBSUCHEEBLKSW(); });
    connect(f_.sucheEblk, &QPushButton::clicked, this, [this] { PBSUCHEEBLKF(); });
    connect(sw_.nehmeEblk, &QPushButton::clicked, this, [this] { PBNEHMEEBLKSW(); });
    connect(f_.nehmeEblk, &QPushButton::clicked, this, [this] { PBNEHMEEBLKF(); });
    // Without a bound table CHKRADIO changes nothing. Both active flags are still false, so
    // CHKECKCONTROLS starts with the corner groups disabled.
    CHKRADIO();
    CHKECKCONTROLS();
}

// Needs a bound table, since the pointer is used directly. The contour choice comes from CHKRADIO;
// for the rotation "T" alone sets the box, and a blank or any other text clears it.
platform::Status wdtaObjVerwRS::LoadFromRecord() {
    CHKRADIO();
    const dbObjVerw* t = BoundTable();
    sw_.dreh->setChecked(t->FieldGet("RSECKDREH").textValue() == u"T");
    f_.dreh->setChecked(t->FieldGet("RSECKDREHF").textValue() == u"T");
    return {};
}

// Turns the two contour fields of one version into a radio choice: "T" gives "1", "F" with corner
// 1 gives "2", "F" with corner 0 gives "3". It also switches the minimum spacing without asking
// whether the column is active; switchColumn turns that off for an inactive one.
void wdtaObjVerwRS::radioFromRecord(const Column& column, const char* closedField, const char* cornerField) {
    const dbObjVerw* t = BoundTable();
    if (!t) return;
    const QString closed = t->FieldGet(closedField).textValue();
    // Another closed-contour value, or an open one with another corner value, sets nothing.
    if (closed == u"T") {
        pages::setGroupValue(column.group, QStringLiteral("1"));
        pages::setEnabledEach({column.ftMin, column.min}, true);
    } else if (closed == u"F") {
        pages::setEnabledEach({column.ftMin, column.min}, false);
        // The corner value is compared trimmed, so padding around the digit does not matter; the
        // closed value above is compared as it stands.
        const QString corner = t->FieldGetTrim(cornerField);
        if (corner == u"1")
            pages::setGroupValue(column.group, QStringLiteral("2"));
        else if (corner == u"0")
            pages::setGroupValue(column.group, QStringLiteral("3"));
    }
}

void wdtaObjVerwRS::CHKRADIO() {
    radioFromRecord(sw_, "RS_ABST0", "RSNB1ECKE");
    radioFromRecord(f_, "RS_ABST0_F", "RSNB1ECKEF");
}

// Switching on covers the main group alone, switching off also the minimum spacing and the
// rotation.
void wdtaObjVerwRS::switchColumn(const Column& column, bool active) {
    std::vector<QWidget*> controls = column.mainGroup();
    if (!active) {
        controls.push_back(column.ftMin);
        controls.push_back(column.min);
        controls.push_back(column.dreh);
    }
    // WA_ForceDisabled is the widget's own disabled flag, whatever its parent's state. It equals
    // active just when the widget is in the wrong state, so a repeated check makes no needless
    // setEnabled calls.
    for (QWidget* w : controls)
        if (w->testAttribute(Qt::WA_ForceDisabled) == active) w->setEnabled(active);
}

void wdtaObjVerwRS::CHKCONTROLS() {
    const CatalogueWindowState& s = Host().State();
    // US and BS count for an area alone; for a line (NTOPO 2) the edge signature is the one b/w
    // mode that activates the column.
    swActive_ = (s.NTOPO() == 1 && (s.LSWRS() || s.LSWUS() || s.LSWBS())) || (s.NTOPO() == 2 && s.LSWRS());
    switchColumn(sw_, swActive_);
    // This pass still sees the colour flag of the previous check; the second one below settles the
    // colour column with the new flag.
    CHKECKCONTROLS();
    fActive_ = s.NTOPO() == 1 && (s.LFARBRS() || s.LFARBUS() || s.LFARBBS());
    switchColumn(f_, fActive_);
    CHKECKCONTROLS();
}

// The corner group needs both an active column and choice "2". An active column with a closed
// contour ("1") or no corner element ("3") keeps it disabled, and so does an inactive column
// showing "2".
void wdtaObjVerwRS::CHKECKCONTROLS() {
    const std::pair<const Column*, bool> columns[2] = {{&sw_, swActive_}, {&f_, fActive_}};
    for (const auto& [c, active] : columns) {
        const bool on = active && pages::groupText(c->group) == u"2";
        for (QWidget* w : c->cornerGroup())
            if (w->testAttribute(Qt::WA_ForceDisabled) == on) w->setEnabled(on);
    }
}

// Stores the clicked choice, then refreshes the page from the record. Clicking offen in the b/w
// column writes "F" and 1, which reads back as "2": the minimum spacing goes off, and the corner
// group comes on if the column is active.
void wdtaObjVerwRS::ButtonClick(QAbstractButton* control) {
    struct Write {
        QAbstractButton* button;
        const char* closedField;
        const char* closed;
        const char* cornerField;
        int corner;
    };
    // A closed contour writes corner 0 as well, so no 1 from an earlier open choice stays in the
    // record.
    const Write writes[6] = {
        {sw_.geschlossen, "RS_ABST0", "T", "RSNB1ECKE", 0}, {sw_.offen, "RS_ABST0", "F", "RSNB1ECKE", 1},
        {sw_.ohneEck, "RS_ABST0", "F", "RSNB1ECKE", 0},     {f_.geschlossen, "RS_ABST0_F", "T", "RSNB1ECKEF", 0},
        {f_.offen, "RS_ABST0_F", "F", "RSNB1ECKEF", 1},     {f_.ohneEck, "RS_ABST0_F", "F", "RSNB1ECKEF", 0},
    };
    for (const Write& w : writes)
        if (control == w.button) {
            pages::putField(*this, QString::fromLatin1(w.closedField), QString::fromLatin1(w.closed));
            pages::putField(*this, QString::fromLatin1(w.cornerField), w.corner);
        }
    // An unticked box is stored as one blank, not as "F"; LoadFromRecord reads it back as
    // unticked.
    if (control == sw_.dreh)
        pages::putField(*this, QStringLiteral("RSECKDREH"),
                        sw_.dreh->isChecked() ? QStringLiteral("T") : QStringLiteral(" "));
    if (control == f_.dreh)
        pages::putField(*this, QStringLiteral("RSECKDREHF"),
                        f_.dreh->isChecked() ? QStringLiteral("T") : QStringLiteral(" "));
    // The order matters: CHKRADIO sets the group from the record, and CHKECKCONTROLS then reads
    // that group.
    CHKRADIO();
    CHKECKCONTROLS();
}

// An empty name ends the call before anything is stored, so the edit and its field keep their
// block.
void wdtaObjVerwRS::chooseBlock(sleStandard* edit, const QString& field) {
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), field, QStringLiteral("Randsignatur"));
    if (name.isEmpty()) return;
    TakeValue(edit, field, name);
}

// Hands the text shown in the edge block's edit to the corner block of the same column; an empty
// text is passed on like any other.
void wdtaObjVerwRS::takeBlock(const Column& column, const QString& field) {
    TakeValue(column.eblk, field, column.blk->text());
}

// Focus goes to the first b/w edit on each showing; Qt ignores the request while that edit is
// disabled.
void wdtaObjVerwRS::showEvent(QShowEvent* event) {
    wdtaObjVerwRS_Gen::showEvent(event);
    sw_.blk->setFocus();
}

namespace {
// A static object, so its constructor registers the factory under the key RS during static
// initialisation, with no call from elsewhere. The new page is handed its parent, which deletes it
// in the usual Qt way.
const CataloguePageRegistration registration(QStringLiteral("RS"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwRS(host, parent);
});
}  // namespace

}  // namespace marovelion
