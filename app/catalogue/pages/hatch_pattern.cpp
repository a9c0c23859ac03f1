#include "app/catalogue/pages/hatch_pattern.h"

#include "platform/xbase/codepage.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace marovelion {

namespace {

// Larger values belong to no pattern meant for drawing; they would only make the geometry
// overflow.
constexpr double kMaxMagnitude = 1e6;

bool readNumber(const QString& text, double* value) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// The part of a segment inside the rectangle (Liang-Barsky); FALSE when nothing is inside.
bool clip(const QRectF& r, QPointF& a, QPointF& b) {
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

}  // namespace

HatchPatternFile readHatchPatterns(const QByteArray& fileBytes) {
    HatchPatternFile file;
    const QString text = platform::xbase::fromWindows1252(fileBytes);
    const QStringList lines = text.split(u'\n');
    HatchPattern* current = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        const QString where = QStringLiteral("Zeile %1: ").arg(i + 1);
        if (line.startsWith(u'*')) {
            HatchPattern p;
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0) {
                // The description is optional; the name is then the whole rest of the line.
                p.name = line.mid(1);
                while (!p.name.isEmpty() && p.name.back().isSpace()) p.name.chop(1);
            } else {
                p.name = line.mid(1, comma - 1);
                p.description = line.mid(comma + 1).trimmed();
            }
            if (p.name.trimmed().isEmpty()) {
                file.skipped << where + QStringLiteral("Muster ohne Namen");
                current = nullptr;
                continue;
            }
            file.patterns.push_back(std::move(p));
            current = &file.patterns.back();
            continue;
        }
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon >= 0) line.truncate(semicolon);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        if (!current) {
            file.skipped << where + QStringLiteral("Musterlinie ohne Kopfzeile");
            continue;
        }
        QStringList cells = line.split(u',');
        if (cells.size() > 5 && cells.back().trimmed().isEmpty()) cells.removeLast();
        if (cells.size() < 5) {
            file.skipped << where + QStringLiteral("weniger als fünf Werte");
            continue;
        }
        if (cells.size() - 5 > kMaxHatchDashes) {
            file.skipped << where + QStringLiteral("zu viele Strichlängen");
            continue;
        }
        if (int(current->families.size()) >= kMaxHatchFamilies) {
            file.skipped << where + QStringLiteral("zu viele Musterlinien");
            continue;
        }
        std::vector<double> values;
        bool ok = true;
        for (const QString& c : cells) {
            double v = 0;
            if (!readNumber(c, &v)) {
                file.skipped << where + QStringLiteral("kein Zahlenwert \"%1\"").arg(c.trimmed().left(20));
                ok = false;
                break;
            }
            if (std::fabs(v) > kMaxMagnitude) {
                file.skipped << where + QStringLiteral("Wert außerhalb des Bereichs");
                ok = false;
                break;
            }
            values.push_back(v);
        }
        if (!ok) continue;
        if (values[4] == 0) {
            file.skipped << where + QStringLiteral("Linienabstand 0");
            continue;
        }
        HatchLineFamily f;
        f.angle = values[0];
        f.x = values[1];
        f.y = values[2];
        f.dx = values[3];
        f.dy = values[4];
        f.dashes.assign(values.begin() + 5, values.end());
        current->families.push_back(std::move(f));
    }
    return file;
}

const HatchPattern* findHatchPattern(const HatchPatternFile& file, const QString& name) {
    const QString wanted = name.trimmed();
    for (const HatchPattern& p : file.patterns)
        if (p.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

HatchGeometry hatchSegments(const HatchPattern& pattern, double scale, double angleDegrees, const QRectF& area,
                            const HatchLimits& limits) {
    HatchGeometry g;
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(angleDegrees) || area.isEmpty()) return g;
    const QPointF corners[4] = {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()};
    const double rot = qDegreesToRadians(angleDegrees);
    // No line crosses the area over a longer stretch than its diagonal.
    const double reach = std::hypot(area.width(), area.height());
    // Work is bounded as well as output: a pattern of gaps only emits nothing however long it runs.
    long steps = 0;
    auto tired = [&] {
        if (++steps <= limits.steps) return false;
        g.truncated = true;
        return true;
    };
    auto add = [&](QPointF a, QPointF b) {
        if (int(g.segments.size()) >= limits.segments) {
            g.truncated = true;
            return false;
        }
        if (clip(area, a, b)) g.segments.emplace_back(a, b);
        return true;
    };
    for (const HatchLineFamily& f : pattern.families) {
        const double theta = qDegreesToRadians(f.angle) + rot;
        const QPointF u(std::cos(theta), std::sin(theta));
        const QPointF n(-u.y(), u.x());
        const QPointF origin(scale * (f.x * std::cos(rot) - f.y * std::sin(rot)),
                             scale * (f.x * std::sin(rot) + f.y * std::cos(rot)));
        const double spacing = f.dy * scale;
        const QPointF step = u * (f.dx * scale) + n * spacing;
        auto dot = [](QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); };
        double nMin = INFINITY, nMax = -INFINITY;
        for (const QPointF& c : corners) {
            const double d = dot(c - origin, n);
            nMin = std::min(nMin, d);
            nMax = std::max(nMax, d);
        }
        const double kFirst = std::ceil(std::min(nMin / spacing, nMax / spacing));
        const double kLast = std::floor(std::max(nMin / spacing, nMax / spacing));
        if (!std::isfinite(kFirst) || !std::isfinite(kLast)) continue;
        double patternLength = 0;
        for (double d : f.dashes) patternLength += std::fabs(d) * scale;
        // Dashes of no length at all would repeat without moving on.
        if (!f.dashes.empty() && !(patternLength > 1e-9)) continue;
        // What the family costs at most, before any of it is drawn: a family too dense for what
        // is left of the bounds is left out whole, and the families after it are still drawn.
        const double lines = kLast - kFirst + 1;
        double stepsPerLine = 1;
        double segmentsPerLine = 1;
        if (!f.dashes.empty()) {
            const double periods = reach / patternLength + 2;
            const auto drawn = std::count_if(f.dashes.begin(), f.dashes.end(), [](double d) { return d >= 0; });
            stepsPerLine += periods * double(f.dashes.size());
            segmentsPerLine = periods * double(drawn);
        }
        const double segmentsLeft = double(limits.segments) - double(g.segments.size());
        const double stepsLeft = double(limits.steps) - double(steps);
        if (lines * segmentsPerLine > segmentsLeft || lines * stepsPerLine > stepsLeft) {
            g.truncated = true;
            continue;
        }
        for (double k = kFirst; k <= kLast; k += 1) {
            if (tired()) return g;
            const QPointF base = origin + step * k;
            double tMin = INFINITY, tMax = -INFINITY;
            for (const QPointF& c : corners) {
                const double t = dot(c - base, u);
                tMin = std::min(tMin, t);
                tMax = std::max(tMax, t);
            }
            if (f.dashes.empty()) {
                if (!add(base + u * tMin, base + u * tMax)) return g;
                continue;
            }
            for (double t = std::floor(tMin / patternLength) * patternLength; t <= tMax;) {
                for (double d : f.dashes) {
                    if (tired()) return g;
                    const double len = std::fabs(d) * scale;
                    if (d >= 0 && t + len >= tMin && t <= tMax) {
                        if (!add(base + u * t, base + u * (t + len))) return g;
                    }
                    t += len;
                }
            }
        }
    }
    return g;
}

}  // namespace marovelion
