// libFuzzer target: the FPT memo block reader on arbitrary memo file images. The first four
// bytes of the input choose a block; the rest of the input is the memo file.
#include "platform/base/byte_order.h"
#include "platform/xbase/fpt_file.h"

#include <cstddef>
#include <cstdint>

using namespace platform::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t chosen = platform::byte_order::readLe32(data);
    const char* image = reinterpret_cast<const char*>(data + 4);
    const std::size_t imageSize = size - 4;
    (void)readFptBlockFromImage(image, imageSize, chosen);
    // Every block start a small file has, as a table walking its memo fields would ask.
    for (std::uint32_t block = 0; block < 64; ++block) (void)readFptBlockFromImage(image, imageSize, block);
    return 0;
}
