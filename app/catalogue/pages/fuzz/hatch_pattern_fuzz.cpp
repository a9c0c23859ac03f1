// libFuzzer target: the hatch-pattern file reader and the fill geometry of what it reads.
//
// The fill runs under limits a twentieth of the control's: every bound is reached as it is in the
// control (segments, steps, a line too long for its dashes), at a twentieth of the work however
// small the scale. The area is the control's usual size.
#include "app/catalogue/pages/hatch_pattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const marovelion::HatchPatternFile file = marovelion::readHatchPatterns(bytes);
    // The first bytes also choose the scale and angle, so that tiny and large scales are tried.
    const double scale = size > 0 ? 0.01 + double(data[0]) / 4.0 : 1.0;
    const double angle = size > 1 ? double(data[1]) * 3.0 : 0.0;
    const marovelion::HatchLimits limits{marovelion::kMaxHatchSegments / 20, marovelion::kMaxHatchSteps / 20};
    const QRectF area(0, 0, 120, 80);
    // The control draws one pattern at a time; a few of the file's are enough.
    for (size_t i = 0; i < file.patterns.size() && i < 4; ++i) {
        const marovelion::HatchGeometry g = marovelion::hatchSegments(file.patterns[i], scale, angle, area, limits);
        if (int(g.segments.size()) > limits.segments) std::abort();
    }
    return 0;
}
