// libFuzzer target: the line-type file reader on arbitrary file contents, as the support path
// may hold any *.LIN file. Whatever the bytes, the reader gives names without line breaks or
// commas, at most one per line, and logs instead of failing.
#include "app/catalogue/pages/line_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype logged = 0;
    const QStringList names = marovelion::lineTypeNames(
        content, QStringLiteral("FUZZ.LIN"), [&logged](const QString& line) { logged += line.isEmpty() ? 0 : 1; });
    if (names.size() > content.count('\n') + 1) std::abort();
    for (const QString& name : names)
        if (name.contains(u'\n') || name.contains(u',')) std::abort();
    return 0;
}
