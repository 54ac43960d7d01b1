// The steps-file parser on any text: it parses or says which line is wrong,
// never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "velpanels/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gs::script::ParseResult r = gs::script::parse_steps(text);
    // A refused file names the line at fault.
    if (!r.ok() && r.error_line <= 0) std::abort();
    return 0;
}
