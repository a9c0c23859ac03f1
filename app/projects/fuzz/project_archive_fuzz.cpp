// libFuzzer target: the project archive reader on arbitrary archive images, as an import
// meets a .PED file from elsewhere. Whatever the bytes, the reader refuses or gives back one
// table and its memo under plain names.
#include "app/projects/project_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = marovelion::readProjectArchiveImage(image);
    if (read) {
        if (!marovelion::checkArchiveEntryName(read->tableName) || !marovelion::checkArchiveEntryName(read->memoName))
            std::abort();
    } else if (read.message().isEmpty()) {
        std::abort();  // every refusal tells the user why
    }
    return 0;
}
