/*
 * Checks the hatch code from the inside out: the reader on byte strings, the geometry on patterns
 * parsed by that same reader, then the control as the factory creates it. Expected counts follow
 * from spacing and area, with lines on the area's edge counted. The tests of the bounds pick a
 * spacing and dashes that break a chosen bound, or pass smaller limits to reach it sooner. The
 * control tests write pattern files to a scratch directory and register the library before each
 * test, since some of them unregister it. Where the log is checked, it is opened before the load
 * and closed before it is read back.
 */
#include "app/catalogue/pages/hatch_pattern.h"
#include "app/catalogue/pages/hatch_pattern_control.h"

#include "app/core/common/program_log.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_registry.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

namespace marovelion {
namespace {

struct HeaderCase {
    const char* line;
    const char* name;
    const char* description;
};

TEST(HatchPatternFile, HeaderLinesGiveNameAndDescription) {
    // Only the first comma separates, so "b,c" stays whole. A blank before that comma belongs to
    // the name, while blanks at the end of a header without a comma are dropped. The input of the
    // last case is Windows-1252 (0xE4 is ä, 0xDF is ß) and the expectation UTF-8; its literal is
    // split after \xdf because the following "e" would otherwise be read as another hex digit.
    const HeaderCase cases[] = {
        {"*KREUZ,Kreuzschraffur", "KREUZ", "Kreuzschraffur"},
        {"*KREUZ,", "KREUZ", ""},
        {"*KREUZ", "KREUZ", ""},
        {"*KREUZ   ", "KREUZ", ""},
        {"*NAME ,  mit Blanks  ", "NAME ", "mit Blanks"},
        {"*A,b,c", "A", "b,c"},
        {"*WAND,Wand \xe4u\xdf"
         "erer Teil",
         "WAND", "Wand äußerer Teil"},
    };
    for (const HeaderCase& c : cases) {
        // The family line shows that the header really opened a pattern, and the CRLF endings that
        // no carriage return stays in name or description.
        const HatchPatternFile f = readHatchPatterns(QByteArray(c.line) + "\r\n0,0,0,0,1\r\n");
        ASSERT_EQ(f.patterns.size(), 1u) << c.line;
        EXPECT_EQ(f.patterns[0].name, QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(f.patterns[0].description, QString::fromUtf8(c.description)) << c.line;
        EXPECT_EQ(f.patterns[0].families.size(), 1u) << c.line;
        EXPECT_TRUE(f.skipped.isEmpty()) << c.line;
    }
}

// An empty reason together with empty values stands for a line that yields neither a family nor a
// skip text, such as a comment or a blank line.
struct LineCase {
    const char* line;
    const char* skippedBecause;  // empty: the family is read
    std::vector<double> values;  // angle, x, y, dx, dy, dashes...
};

TEST(HatchPatternFile, DefinitionLinesAreReadOrSkippedWithAReason) {
    // One trailing comma is accepted, but an empty value in the middle is not. 1e400 does not fit
    // a double and so counts as no number, whereas 2e6 is a number and fails the range check. A
    // bad dash drops the whole line, not just that dash.
    const LineCase cases[] = {
        {"45, 0,0, 0,3", "", {45, 0, 0, 0, 3}},
        {"  0 ,1.5,-2, 0.5 ,3, 5,-2,0 ; Kommentar", "", {0, 1.5, -2, 0.5, 3, 5, -2, 0}},
        {"90,0,0,0,4,", "", {90, 0, 0, 0, 4}},
        {"; nur ein Kommentar", "", {}},
        {"", "", {}},
        {"0,0,0,0", "weniger als fünf Werte", {}},
        {"abc,0,0,0,1", "kein Zahlenwert", {}},
        {"0,0,,0,1", "kein Zahlenwert", {}},
        {"0,0,0,0,0", "Linienabstand 0", {}},
        {"0,1e400,0,0,1", "kein Zahlenwert", {}},
        {"0,2e6,0,0,1", "Wert außerhalb des Bereichs", {}},
        {"0,0,0,0,1,nan", "kein Zahlenwert", {}},
    };
    for (const LineCase& c : cases) {
        const HatchPatternFile f = readHatchPatterns(QByteArray("*P,d\n") + c.line + "\n");
        ASSERT_EQ(f.patterns.size(), 1u) << c.line;
        const QString reason = QString::fromUtf8(c.skippedBecause);
        if (reason.isEmpty()) {
            EXPECT_TRUE(f.skipped.isEmpty()) << c.line << " " << f.skipped.join("|").toStdString();
            if (c.values.empty()) {
                EXPECT_TRUE(f.patterns[0].families.empty()) << c.line;
                continue;
            }
            ASSERT_EQ(f.patterns[0].families.size(), 1u) << c.line;
            const HatchLineFamily& fam = f.patterns[0].families[0];
            // Flattened into the order of LineCase::values, so that one comparison covers the five
            // fixed values, the dashes and their number.
            std::vector<double> got{fam.angle, fam.x, fam.y, fam.dx, fam.dy};
            got.insert(got.end(), fam.dashes.begin(), fam.dashes.end());
            EXPECT_EQ(got, c.values) << c.line;
        } else {
            EXPECT_TRUE(f.patterns[0].families.empty()) << c.line;
            ASSERT_EQ(f.skipped.size(), 1) << c.line;
            EXPECT_TRUE(f.skipped[0].startsWith(QStringLiteral("Zeile 2: "))) << f.skipped[0].toStdString();
            EXPECT_TRUE(f.skipped[0].contains(reason)) << f.skipped[0].toStdString();
        }
    }
}

TEST(HatchPatternFile, FamiliesWithoutHeaderAndNamelessPatternsAreSkippedAndTheRestRead) {
    const HatchPatternFile f = readHatchPatterns("0,0,0,0,1\n*,ohne Namen\n45,0,0,0,1\n*GUT,ok\n0,0,0,0,2\n");
    ASSERT_EQ(f.patterns.size(), 1u);
    EXPECT_EQ(f.patterns[0].name, "GUT");
    EXPECT_EQ(f.patterns[0].families.size(), 1u);
    EXPECT_EQ(f.skipped, QStringList({"Zeile 1: Musterlinie ohne Kopfzeile", "Zeile 2: Muster ohne Namen",
                                      "Zeile 3: Musterlinie ohne Kopfzeile"}));
}

TEST(HatchPatternFile, TooManyDashesOrFamiliesAreSkipped) {
    QByteArray many = "*P\n0,0,0,0,1";
    // The <= makes it one more than allowed: 33 dashes against a bound of 32. The whole family is
    // then dropped rather than shortened.
    for (int i = 0; i <= kMaxHatchDashes; ++i) many += ",1";
    HatchPatternFile f = readHatchPatterns(many + "\n");
    EXPECT_TRUE(f.patterns[0].families.empty());
    ASSERT_EQ(f.skipped.size(), 1);
    QByteArray families = "*P\n";
    // 65 family lines for a bound of 64. Here the first 64 stay and only the surplus line is
    // reported.
    for (int i = 0; i <= kMaxHatchFamilies; ++i) families += "0,0,0,0,1\n";
    f = readHatchPatterns(families);
    EXPECT_EQ(int(f.patterns[0].families.size()), kMaxHatchFamilies);
    EXPECT_EQ(f.skipped.size(), 1);
}

// Parses the family lines under a header of its own, "*P", and returns a copy of the pattern. Skip
// texts are not looked at, so a line the reader refuses shows up only as a missing family.
HatchPattern pattern(const char* text) {
    HatchPatternFile f = readHatchPatterns(QByteArray("*P\n") + text);
    return f.patterns.at(0);
}

// The tolerance is needed because a direction turned by 90 degrees is rarely exactly upright in
// floating point.
bool horizontal(const QLineF& l) { return std::fabs(l.dy()) < 1e-9; }
bool vertical(const QLineF& l) { return std::fabs(l.dx()) < 1e-9; }

TEST(HatchGeometryTest, LinesFollowSpacingScaleAndAngle) {
    const HatchPattern lines = pattern("0,0,0,0,3\n");
    const QRectF area(0, 0, 30, 10);
    HatchGeometry g = hatchSegments(lines, 1, 0, area);
    ASSERT_EQ(g.segments.size(), 4u);  // y = 0, 3, 6, 9
    for (const QLineF& l : g.segments) {
        EXPECT_TRUE(horizontal(l));
        EXPECT_NEAR(l.length(), 30, 1e-9);
    }
    EXPECT_NEAR(g.segments[1].y1() - g.segments[0].y1(), 3, 1e-9);

    g = hatchSegments(lines, 2, 0, area);  // spacing 6: y = 0, 6
    EXPECT_EQ(g.segments.size(), 2u);

    g = hatchSegments(lines, 1, 90, area);  // vertical lines 3 apart across 30: 11
    // The lines at x = 0 and x = 30 lie on the edges and both count: 30 / 3 + 1 = 11.
    ASSERT_EQ(g.segments.size(), 11u);
    for (const QLineF& l : g.segments) EXPECT_TRUE(vertical(l));

    g = hatchSegments(lines, 1, 45, QRectF(0, 0, 10, 10));
    ASSERT_FALSE(g.segments.empty());
    // Lines at 45 degrees are cut to different lengths by the square, so only their slope is
    // compared.
    for (const QLineF& l : g.segments) EXPECT_NEAR(std::fabs(l.dy()), std::fabs(l.dx()), 1e-6);
    EXPECT_FALSE(g.truncated);
}

TEST(HatchGeometryTest, DashesAndDotsRepeatAlongTheLine) {
    // The period is 5 + 5 = 10, and a width of 19 ends before the third dash would start at 20.
    // The spacing of 10 against a height of 1 leaves a single row. In the dot case below, the
    // period is 0 + 2 = 2.
    HatchGeometry g = hatchSegments(pattern("0,0,0,0,10,5,-5\n"), 1, 0, QRectF(0, 0, 19, 1));
    ASSERT_EQ(g.segments.size(), 2u);  // [0,5] and [10,15]
    EXPECT_NEAR(g.segments[0].x1(), 0, 1e-9);
    EXPECT_NEAR(g.segments[1].x1(), 10, 1e-9);
    for (const QLineF& l : g.segments) EXPECT_NEAR(l.length(), 5, 1e-9);

    g = hatchSegments(pattern("0,0,0,0,2,0,-2\n"), 1, 0, QRectF(0, 0, 9, 1));
    ASSERT_EQ(g.segments.size(), 5u);  // dots at 0, 2, 4, 6, 8
    for (const QLineF& l : g.segments) EXPECT_EQ(l.length(), 0);

    // A family shifted along the line by half a period per row: the brick's head joints.
    g = hatchSegments(pattern("90,0,0,6,6,6,-6\n"), 1, 0, QRectF(0, 0, 12, 12));
    // The period is 12 and each row moves along by 6. The line at x = 0 has its dash from y = 0 to
    // 6, the next one at x = 6 from y = 6 to 12, and the two flags look for exactly these. The
    // neighbouring dash at x = 6 runs from -6 to 0 and only touches the area, which is why pieces
    // of length 0 are passed over.
    bool upper = false, lower = false;
    for (const QLineF& l : g.segments) {
        if (l.length() == 0) continue;
        if (std::fabs(l.x1()) < 1e-9) lower = lower || std::min(l.y1(), l.y2()) < 1;
        if (std::fabs(l.x1() - 6) < 1e-9) upper = upper || std::min(l.y1(), l.y2()) > 5;
    }
    EXPECT_TRUE(lower);
    EXPECT_TRUE(upper);
}

TEST(HatchGeometryTest, SmallerLimitsCutTheFillWhereTheySay) {
    const HatchPattern lines = pattern("0,0,0,0,3\n");
    // At most 50 segments and 1000 steps. Scale 1e-3 makes the spacing 0.003, which is over 33,000
    // lines across 100. The gaps-only pattern has about 200 lines of 5000 periods each and draws
    // nothing, so only the step bound can stop it.
    const HatchLimits few{50, 1000};
    // Lines across, more than the segment bound holds: the family is left out whole.
    HatchGeometry g = hatchSegments(lines, 1e-3, 0, QRectF(0, 0, 100, 100), few);
    EXPECT_TRUE(g.truncated);
    EXPECT_TRUE(g.segments.empty());
    // Gaps only: no segment at all, cut at the step bound.
    g = hatchSegments(pattern("0,0,0,0,0.5,-0.01,-0.01\n"), 1, 0, QRectF(0, 0, 100, 100), few);
    EXPECT_TRUE(g.segments.empty());
    EXPECT_TRUE(g.truncated);
    // What fits within the limits is the same fill as with the defaults.
    const HatchGeometry whole = hatchSegments(lines, 1, 0, QRectF(0, 0, 30, 30));
    // 30 / 3 + 1 = 11 lines, well below both small limits.
    g = hatchSegments(lines, 1, 0, QRectF(0, 0, 30, 30), few);
    EXPECT_FALSE(g.truncated);
    EXPECT_EQ(g.segments, whole.segments);
}

// A family too dense for the bounds is left out alone: the families before and after it are
// drawn as without it, whichever bound it would break and wherever it stands.
TEST(HatchGeometryTest, AFamilyTooDenseIsLeftOutAndTheOthersAreDrawn) {
    const QRectF area(0, 0, 30, 10);
    // These two results hide the helper functions of the same names inside this test.
    const HatchGeometry horizontal = hatchSegments(pattern("0,0,0,0,3\n"), 1, 0, area);
    const HatchGeometry vertical = hatchSegments(pattern("90,0,0,0,3\n"), 1, 0, area);
    ASSERT_EQ(horizontal.segments.size(), 4u);
    ASSERT_EQ(vertical.segments.size(), 11u);
    struct Case {
        const char* what;
        const char* dense;
    } cases[] = {
        {"lines", "45,0,0,0,0.00001\n"},
        {"dashes", "45,0,0,0,1,0.00001,-0.00001\n"},
        {"gaps only", "45,0,0,0,0.01,-0.00001,-0.00001\n"},
    };
    // At 45 degrees the area measures about 28.3 across. "lines" would need some 2.8 million
    // lines; "dashes" has under 30 lines, but up to 700,000 dashes on one of them; "gaps only"
    // makes no segment at all and can break nothing but the step bound.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string("0,0,0,0,3\n") + c.dense + "90,0,0,0,3\n";
        const HatchGeometry g = hatchSegments(pattern(text.c_str()), 1, 0, area);
        EXPECT_TRUE(g.truncated);
        // Families are drawn in the order of the pattern, so the expected list is the first family
        // followed directly by the third.
        std::vector<QLineF> expected = horizontal.segments;
        expected.insert(expected.end(), vertical.segments.begin(), vertical.segments.end());
        EXPECT_EQ(g.segments, expected);
    }
    // With little left of a bound, a family that no longer fits is left out, one that fits drawn.
    const HatchGeometry g =
        hatchSegments(pattern("0,0,0,0,3\n90,0,0,0,1\n90,0,0,0,3\n"), 1, 0, area, HatchLimits{20, 1000});
    // The first family leaves 20 - 4 = 16 segments, too few for 31 lines but enough for the 11 of
    // the third. Leaving out a family uses up nothing of the bound.
    EXPECT_TRUE(g.truncated);
    EXPECT_EQ(g.segments.size(), 15u);  // 4 + 11; the 31 lines of the second family do not fit
}

TEST(HatchGeometryTest, AFillThatWouldNeverEndIsCutAndNonsenseGivesNothing) {
    const HatchPattern lines = pattern("0,0,0,0,3\n");
    // A spacing of 3e-7 across 100 means over 300 million lines.
    HatchGeometry g = hatchSegments(lines, 1e-7, 0, QRectF(0, 0, 100, 100));
    EXPECT_TRUE(g.truncated);
    EXPECT_LE(int(g.segments.size()), kMaxHatchSegments);
    g = hatchSegments(pattern("0,0,0,0,3,1e-9,-1e-9\n"), 1e-3, 0, QRectF(0, 0, 100, 100));
    EXPECT_LE(int(g.segments.size()), kMaxHatchSegments);
    // Gaps only, tiny: nothing to draw, and the work it takes to find that out is bounded.
    g = hatchSegments(pattern("0,0,0,0,0.0041,-0.002,-0.002,-0.002\n"), 1, 0, QRectF(0, 0, 120, 80));
    // 80 / 0.0041 is about 19,500 lines, just under the segment bound of 20,000, so the count of
    // lines alone does not stop this fill. The 20,000 periods on each line do.
    EXPECT_TRUE(g.segments.empty());
    EXPECT_TRUE(g.truncated);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_TRUE(hatchSegments(lines, bad, 0, QRectF(0, 0, 10, 10)).segments.empty()) << bad;
    EXPECT_TRUE(hatchSegments(lines, 1, NAN, QRectF(0, 0, 10, 10)).segments.empty());
    // Two dots give a period of length 0, which would never advance along the line.
    EXPECT_TRUE(hatchSegments(pattern("0,0,0,0,3,0,0\n"), 1, 0, QRectF(0, 0, 10, 10)).segments.empty());
}

// The simulator's own pattern files: every pattern the demo offers is readable and drawable.
TEST(HatchPatternFile, TheSimulatorShipsLinesCrossHatchDotsAndBrickInBothUnits) {
    for (const char* file : {"ACADISO.PAT", "ACAD.PAT"}) {
        QFile f(QStringLiteral(KV_ACADSIM_SUPPORT_DIR "/") + QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        const HatchPatternFile read = readHatchPatterns(f.readAll());
        EXPECT_TRUE(read.skipped.isEmpty()) << file << read.skipped.join("|").toStdString();
        for (const char* name : {"LINIEN", "KREUZ", "PUNKTE", "ZIEGEL", "SOLID"}) {
            const HatchPattern* p = findHatchPattern(read, QString::fromLatin1(name));
            ASSERT_NE(p, nullptr) << file << " " << name;
            // The factors are those of HatchPatternControl::unitPixels, 50.8 for inches and 2 for
            // millimetres. SOLID must give segments here too, since only the control treats that
            // name specially.
            EXPECT_FALSE(hatchSegments(*p, std::string(file) == "ACAD.PAT" ? 50.8 : 2, 0, QRectF(0, 0, 100, 60))
                             .segments.empty())
                << file << " " << name;
        }
        EXPECT_EQ(findHatchPattern(read, "KREUZ")->families.size(), 2u);
    }
}

// Each test starts with the library registered, whatever the one before it unregistered. Controls
// are created through the factory with `host` as their parent, not by calling the constructor, so
// the registration is exercised as well.
class HatchControl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registerHatchPatternControl().ok()); }
    // Returns null when creation fails, so callers assert on it before use; ASSERT macros cannot
    // stand in a function that returns a value. The fixed size of 120 by 60 is what the counts and
    // pixel positions in the tests rest on.
    HatchPatternControl* make() {
        auto made = platform::com::createControl(QString::fromLatin1(kHatchPatternProgId), &host);
        EXPECT_TRUE(made.ok());
        auto* c = made.ok() ? qobject_cast<HatchPatternControl*>(made.value().widget) : nullptr;
        if (c) c->resize(120, 60);
        return c;
    }
    // The file name is the same each time, so a second call within a test replaces the first file.
    QString file(const QByteArray& text) {
        const QString native = testing_env::scratchDir() + "/MUSTER.PAT";
        EXPECT_TRUE(testing_env::writeFile(native, text));
        return platform::fs::windowsPath(native);
    }
    // grab() renders the widget through paintEvent without a window having to be on screen.
    static QRgb pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y); }
    QWidget host;
};

TEST_F(HatchControl, IsMadeOnlyWhenRegistered) {
    // The class stays announced from program load, so this shows that announcing alone does not
    // make the control creatable.
    ASSERT_TRUE(platform::com::unregisterControlLibrary(QStringLiteral("hatchpattern.ocx")).ok());
    EXPECT_FALSE(platform::com::createControl(QString::fromLatin1(kHatchPatternProgId), &host).ok());
    ASSERT_TRUE(platform::com::registerControlLibrary(QStringLiteral("hatchpattern.ocx")).ok());
    EXPECT_TRUE(platform::com::createControl(QString::fromLatin1(kHatchPatternProgId), &host).ok());
}

// The CAD program's installation registers the control, as the simulator's does.
TEST_F(HatchControl, TheSimulatorsInstallationRegistersIt) {
    // Takes back what SetUp registered; otherwise the final check would pass without the
    // installation doing anything.
    ASSERT_TRUE(platform::com::unregisterControlLibrary(QStringLiteral("hatchpattern.ocx")).ok());
    ASSERT_FALSE(platform::com::createControl(QString::fromLatin1(kHatchPatternProgId), &host).ok());
    acadsim::Installation inst;
    inst.progId = QStringLiteral("AutoCAD.Application.Pages2Test");
    inst.commandLine = QStringLiteral("acadsim");
    ASSERT_TRUE(acadsim::install(inst).ok());
    EXPECT_TRUE(platform::com::createControl(QString::fromLatin1(kHatchPatternProgId), &host).ok());
}

TEST_F(HatchControl, ShowsThePatternSolidOrTheUnknownLook) {
    // The file defines SOLID as 45-degree lines, so a black centre pixel later proves that the
    // name wins over the file's definition.
    const QString pat = file("*KREUZ,Kreuz\n0,0,0,0,3\n90,0,0,0,3\n*SOLID,voll\n45,0,0,0,1\n");
    HatchPatternControl* c = make();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->showing(), HatchPatternControl::Showing::Blank);
    c->setMetric(true);
    c->setPattern(pat + "(KREUZ)");
    EXPECT_EQ(c->showing(), HatchPatternControl::Showing::Pattern);
    const HatchGeometry g = c->geometry();
    EXPECT_TRUE(std::any_of(g.segments.begin(), g.segments.end(), horizontal));
    EXPECT_TRUE(std::any_of(g.segments.begin(), g.segments.end(), vertical));
    // With millimetres the spacing is 3 * 2 = 6 pixels: 11 lines across the height of 60 and 21
    // across the width of 120, together 32. Scale 2 makes it 6 + 11 = 17.
    const size_t atOne = g.segments.size();
    c->setScale(2);
    EXPECT_LT(c->geometry().segments.size(), atOne);  // twice the spacing, about half the lines
    c->setScale(1);
    c->setAngle(45);
    for (const QLineF& l : c->geometry().segments) EXPECT_NEAR(std::fabs(l.dx()), std::fabs(l.dy()), 1e-6);
    c->setMetric(false);  // inches: 25.4 times wider apart
    // The spacing is now 3 * 50.8 = 152.4 pixels, more than the area's diagonal of about 134, so
    // each of the two families has at most one line in it, against a limit of 32 / 4 = 8.
    EXPECT_LT(c->geometry().segments.size(), atOne / 4);

    c->setPattern(pat + "(solid)");
    EXPECT_EQ(c->showing(), HatchPatternControl::Showing::Solid);
    EXPECT_EQ(qGray(pixel(c, 60, 30)), 0);
    // Three ways to fail: a name the file lacks, a file that cannot be reached, and a path without
    // a name in parentheses.
    for (const QString& unknown : {pat + "(GIBTSNICHT)", QStringLiteral("Z:\\NIRGENDS\\X.PAT(KREUZ)"), pat}) {
        c->setPattern(unknown);
        EXPECT_EQ(c->showing(), HatchPatternControl::Showing::Unknown) << unknown.toStdString();
        EXPECT_TRUE(c->geometry().segments.empty());
        // Probed near the corner, because the question mark is drawn in the middle.
        EXPECT_EQ(QColor(pixel(c, 5, 5)), QColor(0xd0, 0xd0, 0xd0));
    }
    c->setPattern({});
    EXPECT_EQ(c->showing(), HatchPatternControl::Showing::Blank);
    EXPECT_EQ(QColor(pixel(c, 60, 30)), QColor(Qt::white));
}

TEST_F(HatchControl, LinesItCannotReadAreLogged) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    gcComputerName = QStringLiteral("PC07");
    OpenProgramLog(true);
    const QString pat = file("*GUT,g\n0,0,0,0,3\nquatsch,1,2,3,4\n");
    auto read = loadHatchPatternFile(pat);
    // Closed before the file is read back, so that the lines written are in it. The log carries
    // the name set in gcComputerName.
    CloseProgramLog();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().patterns.size(), 1u);
    QFile log(data.dataDir() + QStringLiteral("/PC07.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        text.contains(QStringLiteral("Schraffurmusterdatei ") + pat + QStringLiteral(": Zeile 3: kein Zahlenwert")))
        << text.toStdString();
    EXPECT_FALSE(loadHatchPatternFile(QStringLiteral("Z:\\NIRGENDS\\X.PAT")).ok());
}

// A pattern file is read only when it is a regular file within the size bound; a larger one is
// refused (and logged) without being read, a FIFO of the file's name without waiting.
TEST_F(HatchControl, OnlyARegularPatternFileWithinItsSizeBoundIsRead) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    gcComputerName = QStringLiteral("PC07");
    OpenProgramLog(true);
    const QByteArray text = "*GUT,g\n0,0,0,0,3\n";
    const QString pat = file(text);
    HatchLimits small;
    // The bound is inclusive: the text has 17 bytes, so a limit of 17 reads it and 16 refuses it.
    small.fileBytes = text.size();
    EXPECT_TRUE(loadHatchPatternFile(pat, small).ok());
    small.fileBytes = text.size() - 1;
    const auto tooLarge = loadHatchPatternFile(pat, small);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_TRUE(tooLarge.message().contains(QStringLiteral("größer als"))) << tooLarge.message().toStdString();
    const QString fifo = testing_env::scratchDir() + "/WARTE.PAT";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // loader that simply opened the path would hang the test instead of failing it. mkfifo itself
    // fails if the name already exists in the scratch directory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(loadHatchPatternFile(platform::fs::windowsPath(fifo)).ok());
    CloseProgramLog();
    QFile log(data.dataDir() + QStringLiteral("/PC07.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(tooLarge.message()));
    // The control shows such a file as one it cannot read.
    HatchPatternControl* c = make();
    ASSERT_NE(c, nullptr);
    c->setPattern(platform::fs::windowsPath(fifo) + QStringLiteral("(GUT)"));
    EXPECT_EQ(c->showing(), HatchPatternControl::Showing::Unknown);
}

}  // namespace
}  // namespace marovelion
