// VELXFR.CFG's reader and writer on any file content: the reader always ends
// with a usable record, never changes a file it read, and a record written
// back reads again byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "shared/config_file.h"
#include "shared/config_record.h"

namespace {

using velxfr::fuzz::write_all;

const std::string& folder() {
    static const std::string dir = velxfr::fuzz::make_folder("config");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velxfr;
    const std::string file = folder() + "/VELXFR.CFG";
    write_all(file, data, size);

    config::Record peeked{};
    (void)config::read_config_as_is(file, peeked);

    config::Record record{};
    const config::LoadResult loaded = config::read_config(file, record);
    if (loaded.status == config::LoadStatus::read && size != config::kSize) std::abort();
    if (loaded.status == config::LoadStatus::read && std::memcmp(record.data(), data, size) != 0) std::abort();

    // The record as read (or the defaults) survives a save and a read whole.
    if (!config::rewrite_config(file, config::View(record.data(), record.size())).ok()) std::abort();
    config::Record again{};
    if (config::read_config(file, again).status != config::LoadStatus::read) std::abort();
    if (std::memcmp(record.data(), again.data(), record.size()) != 0) std::abort();

    // What was kept aside goes, so the folder stays small.
    if (!loaded.kept_aside_path.empty()) ::unlink(loaded.kept_aside_path.c_str());
    return 0;
}
