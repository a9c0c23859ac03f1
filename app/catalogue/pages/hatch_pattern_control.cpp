/*
 * Turns a text such as "C:\MUSTER\PLAN.PAT(KREUZ)" into a look, paints it, and offers the control
 * to automation callers. setPattern splits the text, loads the file through loadHatchPatternFile
 * and settles showing_ and shown_; paintEvent and geometry work from those two and never touch the
 * file again. Changing scale, angle or unit therefore only asks for a repaint, and the segments
 * are computed anew from the current size at each paint. The automation object forwards property
 * reads and writes to the control's own accessors, and the class is announced while the program
 * loads.
 */
#include "app/catalogue/pages/hatch_pattern_control.h"

#include "app/core/common/program_log.h"

#include "lib/embedded_control.h"

#include "platform/com/automation_object.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/fs/regular_file.h"

#include <QPainter>

#include <cmath>

namespace marovelion {

using platform::com::CallContext;
using platform::com::Variant;

// Fails only when the file as a whole cannot be had. Lines the reader skips go to the log and the
// result still succeeds, so a caller may get a file with few patterns or none.
platform::Result<HatchPatternFile> loadHatchPatternFile(const QString& windowsPath, const HatchLimits& limits) {
    auto native = platform::fs::nativePath(windowsPath);
    if (!native.ok())
        return platform::Status::failure(
            QStringLiteral("Die Schraffurmusterdatei %1 ist nicht erreichbar.").arg(windowsPath));
    QByteArray bytes;
    switch (platform::fs::readRegularFile(native.value(), limits.fileBytes, &bytes)) {
    case platform::fs::RegularFileError::None: break;
    case platform::fs::RegularFileError::TooLarge: {
        const QString why = QStringLiteral("Die Schraffurmusterdatei %1 ist größer als %2 KB und wird nicht gelesen.")
                                .arg(windowsPath)
                                .arg(limits.fileBytes / 1024);
        // Logged here as well as returned, because setPattern drops the failure text and shows
        // only the unknown look. The default bound prints as 4096 KB.
        LOGGING(why);
        return platform::Status::failure(why);
    }
    case platform::fs::RegularFileError::NotRegular:
        return platform::Status::failure(QStringLiteral("%1 ist keine Schraffurmusterdatei.").arg(windowsPath));
    case platform::fs::RegularFileError::CannotOpen:
        return platform::Status::failure(
            QStringLiteral("Die Schraffurmusterdatei %1 kann nicht gelesen werden.").arg(windowsPath));
    }
    HatchPatternFile file = readHatchPatterns(bytes);
    for (const QString& s : file.skipped)
        LOGGING(QStringLiteral("Schraffurmusterdatei ") + windowsPath + QStringLiteral(": ") + s);
    return file;
}

HatchPatternControl::HatchPatternControl(QWidget* parent) : QWidget(parent) { setMinimumSize(40, 30); }

// The text is kept as given for Pattern(), while parsing uses a trimmed copy. Unknown is set
// before the first check, so each step that fails simply falls through and leaves that look, with
// no old pattern behind it.
void HatchPatternControl::setPattern(const QString& fileAndName) {
    pattern_ = fileAndName;
    shown_.reset();
    showing_ = Showing::Blank;
    const QString text = fileAndName.trimmed();
    if (!text.isEmpty()) {
        showing_ = Showing::Unknown;
        // The last parenthesis counts, so a folder may contain some: "C:\A(1)\X.PAT(KREUZ)" splits
        // into "C:\A(1)\X.PAT" and "KREUZ". Position 0 is refused because no file name would be
        // left.
        const qsizetype open = text.lastIndexOf(u'(');
        if (open > 0 && text.endsWith(u')')) {
            const QString file = text.left(open);
            const QString name = text.mid(open + 1, text.size() - open - 2).trimmed();
            // Decided before the file is read, so SOLID works even when the file does not exist.
            if (name.compare(QLatin1String("SOLID"), Qt::CaseInsensitive) == 0) {
                showing_ = Showing::Solid;
            } else if (auto read = loadHatchPatternFile(file); read.ok()) {
                if (const HatchPattern* p = findHatchPattern(read.value(), name); p && !p->families.empty()) {
                    // A copy, because p points into the read result, which ends with this branch.
                    shown_ = *p;
                    showing_ = Showing::Pattern;
                }
            }
        }
    }
    update();
}

void HatchPatternControl::setMetric(bool on) {
    metric_ = on;
    update();
}

void HatchPatternControl::setScale(double factor) {
    scale_ = (std::isfinite(factor) && factor > 0) ? factor : 1;
    update();
}

void HatchPatternControl::setAngle(double degrees) {
    // fmod keeps the sign: 725 becomes 5 and -450 becomes -90.
    angle_ = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0;
    update();
}

HatchGeometry HatchPatternControl::geometry() const {
    if (showing_ != Showing::Pattern || !shown_) return {};
    return hatchSegments(*shown_, unitPixels() * scale_, angle_, QRectF(0, 0, width(), height()));
}

void HatchPatternControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    switch (showing_) {
    case Showing::Blank: break;
    case Showing::Solid: p.fillRect(rect(), Qt::black); break;
    case Showing::Unknown:
        p.fillRect(rect(), QColor(0xd0, 0xd0, 0xd0));
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case Showing::Pattern: {
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the lower left corner and turns y upwards, as geometry() counts it:
        // in a control 60 pixels high, y = 10 lands on widget row 50.
        p.translate(0, height());
        p.scale(1, -1);
        p.setPen(QPen(Qt::black, 1));
        for (const QLineF& l : geometry().segments) {
            if (l.p1() == l.p2())
                p.drawPoint(l.p1());
            else
                p.drawLine(l);
        }
        break;
    }
    }
    // The pattern branch leaves the painter flipped, while the frame takes widget coordinates.
    p.resetTransform();
    drawControlFrame(p, rect(), Qt::gray);
}

namespace {

// Text is parsed with a decimal point whatever the locale: "1.5" gives 1.5, but "1,5" and the
// empty text give `otherwise`.
double numberOf(const Variant& v, double otherwise) {
    if (v.isNumeric()) return v.number();
    bool ok = false;
    const double d = v.toDisplayText().trimmed().toDouble(&ok);
    return ok ? d : otherwise;
}

class HatchPatternObject : public platform::com::AutomationObject {
public:
    // The handlers capture the bare pointer, so they may run only while the control lives.
    explicit HatchPatternObject(HatchPatternControl* c) : AutomationObject(c) {
        addProperty(
            QStringLiteral("Pattern"), [c](CallContext&) -> platform::Result<Variant> { return Variant(c->Pattern()); },
            [c](CallContext& x) -> platform::Result<Variant> {
                c->setPattern(textArgument(x.arg(0)));
                return Variant();
            });
        addProperty(
            QStringLiteral("Metric"), [c](CallContext&) -> platform::Result<Variant> { return Variant(c->Metric()); },
            [c](CallContext& x) -> platform::Result<Variant> {
                c->setMetric(logicalArgument(x.arg(0)));
                return Variant();
            });
        addProperty(
            QStringLiteral("Scale"), [c](CallContext&) -> platform::Result<Variant> { return Variant(c->Scale()); },
            [c](CallContext& x) -> platform::Result<Variant> {
                c->setScale(numberOf(x.arg(0), 1));
                return Variant();
            });
        addProperty(
            QStringLiteral("Angle"), [c](CallContext&) -> platform::Result<Variant> { return Variant(c->Angle()); },
            [c](CallContext& x) -> platform::Result<Variant> {
                c->setAngle(numberOf(x.arg(0), 0));
                return Variant();
            });
    }
};

platform::com::ControlClass hatchPatternClass() {
    return embeddedControlClass<HatchPatternControl, HatchPatternObject>(
        kHatchPatternProgId, "{3E8B5C71-2A4D-4F1E-9B62-7C0D5A3E8F14}", "HatchPattern Control", "hatchpattern.ocx");
}

}  // namespace

void announceHatchPatternControl() { platform::com::addControlClass(hatchPatternClass()); }

platform::Status registerHatchPatternControl() { return announceAndRegister(hatchPatternClass()); }

namespace {
// The variable exists for its initialiser, which announces the class before anything asks the
// factory for it by ProgID.
const bool announcedAtLoad = (announceHatchPatternControl(), true);
}  // namespace

}  // namespace marovelion
