// Hatch-pattern files (*.PAT) and the geometry of a hatch fill.
//
// A pattern file is text (Windows-1252): a header "*NAME,description" starts a pattern, each
// following line "angle, x-origin, y-origin, delta-x, delta-y [, dash, ...]" adds one family of
// parallel lines (a positive dash is drawn, a negative one is a gap, 0 is a dot), ";" starts a
// comment. readHatchPatterns never fails: what it cannot read (a number that is none, a family
// without a header, a spacing of 0 that would fill nothing, more values or families than any
// real pattern holds) is left out and named in `skipped`, one text per line left out, so that
// the caller can log it.
//
// hatchSegments lays a pattern over a rectangle as the CAD program fills an area: each family
// rotated by the hatch angle and scaled by the factor, its lines repeated every delta-y across
// and shifted by delta-x along, dashes from the family's origin. The number of segments is
// bounded (kMaxHatchSegments), and so is the work (kMaxHatchSteps), so a pattern scaled down to
// nothing cannot make a fill endless: a family whose lines and dashes would exceed what is left
// of either bound is left out whole before any of it is drawn, and the families after it are
// drawn; `truncated` says that a family was left out (or, as a last guard, a bound cut the
// fill). The bounds are those of HatchLimits, whose defaults the control uses; the fuzz target
// takes smaller ones, which reach every bound at a fraction of the work.
//
// A pattern file is read only when it is a regular file of at most HatchLimits::fileBytes
// (kMaxHatchFileBytes); real pattern files are a few hundred kilobytes at most.
#pragma once

#include <QByteArray>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace marovelion {

struct HatchLineFamily {
    double angle = 0;            // degrees
    double x = 0, y = 0;         // origin
    double dx = 0, dy = 0;       // shift along the line and spacing across, per repetition
    std::vector<double> dashes;  // empty: a continuous line
};

struct HatchPattern {
    QString name;         // as it stands between "*" and the first comma
    QString description;  // trimmed; empty when there is none
    std::vector<HatchLineFamily> families;
};

struct HatchPatternFile {
    std::vector<HatchPattern> patterns;
    QStringList skipped;  // "Zeile <n>: <reason>"
};

inline constexpr int kMaxHatchFamilies = 64;
inline constexpr int kMaxHatchDashes = 32;
inline constexpr int kMaxHatchSegments = 20000;
inline constexpr long kMaxHatchSteps = 400000;  // lines and dashes looked at in one fill
inline constexpr qint64 kMaxHatchFileBytes = 4 * 1024 * 1024;

struct HatchLimits {
    int segments = kMaxHatchSegments;
    long steps = kMaxHatchSteps;
    qint64 fileBytes = kMaxHatchFileBytes;  // the largest pattern file read
};

HatchPatternFile readHatchPatterns(const QByteArray& fileBytes);

// The pattern of that name (compared without case); none when the file has no such pattern.
const HatchPattern* findHatchPattern(const HatchPatternFile& file, const QString& name);

struct HatchGeometry {
    std::vector<QLineF> segments;  // a zero-length segment is a dot
    bool truncated = false;
};

// `scale` and the rectangle are in the same unit (the control uses pixels per drawing unit in
// `scale`); a scale that is not positive gives no segments.
HatchGeometry hatchSegments(const HatchPattern& pattern, double scale, double angleDegrees, const QRectF& area,
                            const HatchLimits& limits = {});

}  // namespace marovelion
