// libFuzzer target: the hatch-pattern file reader and the fill geometry of what it reads.
#include "app/catalogue/pages/hatch_pattern.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const marovelion::HatchPatternFile file = marovelion::readHatchPatterns(bytes);
    // The first bytes also choose the scale and angle, so that tiny and large scales are tried.
    const double scale = size > 0 ? 0.01 + double(data[0]) / 4.0 : 1.0;
    const double angle = size > 1 ? double(data[1]) * 3.0 : 0.0;
    // The control draws one pattern at a time; a few of the file's are enough.
    for (size_t i = 0; i < file.patterns.size() && i < 4; ++i)
        (void)marovelion::hatchSegments(file.patterns[i], scale, angle, QRectF(0, 0, 120, 80));
    return 0;
}
