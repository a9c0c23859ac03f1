// libFuzzer target: the table archive reader on arbitrary archive images, as an import meets a
// .PED or .OED file from elsewhere. Whatever the bytes, the reader refuses or gives back one
// table and its memo under plain names.
#include "platform/zip/table_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::zip::ArchiveKind kind{QStringLiteral("Profilarchiv"), QStringLiteral("oed")};
    const auto read = platform::zip::readArchiveImage(kind, image);
    if (read) {
        if (!platform::zip::checkEntryName(read->tableName) || !platform::zip::checkEntryName(read->memoName))
            std::abort();
        if (!read->tableName.toUpper().endsWith(QLatin1String(".DBF")) ||
            !read->memoName.toUpper().endsWith(QLatin1String(".FPT")))
            std::abort();
        if (read->table.size() > platform::zip::kMaxEntrySize || read->memo.size() > platform::zip::kMaxEntrySize)
            std::abort();
    } else if (read.message().isEmpty() || !read.message().contains(kind.noun)) {
        std::abort();  // every refusal tells the user why, and about which kind of archive
    }
    return 0;
}
