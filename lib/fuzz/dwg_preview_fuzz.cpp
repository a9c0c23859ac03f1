// libFuzzer target: the DWG preview reader and the image decoder on arbitrary file images.
#include "lib/dwg_preview.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::Result<DwgPreview> preview = readDwgPreview(file);
    if (preview.ok()) (void)decodeDwgPreview(preview.value());
    // The same bytes taken as the image itself, as each kind, so that the decoders see inputs
    // that the file layout would rarely let through.
    for (DwgPreviewKind kind : {DwgPreviewKind::Bitmap, DwgPreviewKind::Png}) {
        DwgPreview direct;
        direct.kind = kind;
        direct.data = file;
        (void)decodeDwgPreview(direct);
    }
    return 0;
}
