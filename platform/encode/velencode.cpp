#include "velencode.h"

#include <sys/types.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "read_ahead.h"
#include "staged_writer.h"
#include "velos/disk_space.h"
#include "velos/open_file.h"
#include "velos/staged_file.h"

namespace {

constexpr std::size_t kHeaderStart = 5;        // magic number and frame header descriptor
constexpr std::size_t kLongestHeader = 18;     // with window byte, dictionary id and content size
constexpr std::uint32_t kChecksumFlag = 0x04;  // descriptor bit: content checksum present

// Reads go a MiB at a time: fewer calls, and zstd's own buffer sizes
// (128 KiB) would make four times as many.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Free disk space is looked at before the first write and every this much.
constexpr std::uint64_t kSpaceStep = std::uint64_t{4} << 20;

// Why an operation failed, for the callers that tell the user.
enum class Outcome : std::int32_t {
    done = VELENCODE_DONE,
    damaged = VELENCODE_DAMAGED,
    no_space = VELENCODE_NO_SPACE,
    write_failed = VELENCODE_WRITE_FAILED,
};

struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// A source file open for reading, closed on every way out. Opened without
// blocking: a FIFO or device named like a backup would otherwise hold open()
// for good; usable() then takes regular files only, whose reads O_NONBLOCK
// does not change.
class Source {
public:
    explicit Source(const char* path) {
        // Read ahead of us while we compress what came before.
        if (path != nullptr && file_.open_for_reading(path).ok()) file_.advise_sequential();
    }

    // Open and a regular file (a folder or a device is no backup source).
    bool usable(std::uint64_t* size = nullptr) const {
        velos::FileInfo info;
        if (!file_.is_open() || !file_.info(info).ok() || !info.regular) return false;
        if (size != nullptr) *size = info.size;
        return true;
    }

    // Bytes read (0 at the end), -1 on a read error.
    ssize_t read(void* buffer, std::size_t size) {
        std::size_t got = 0;
        return file_.read(buffer, size, got).ok() ? static_cast<ssize_t>(got) : -1;
    }

private:
    velos::OpenFile file_;
};

bool disk_full(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// The target, staged beside its final name: zstd writes straight into the
// writer's buffers, which a thread of the writer's own writes out with the
// disk writing behind it. Every write keeps the free disk space a download
// keeps.
class Target {
public:
    // Creates the staged file, after removing those a killed process left in
    // the folder, with buffers for about `expected` bytes. With the content's
    // size known, a file that would not leave the reserve free is refused
    // before anything is written.
    bool open(const char* path, std::uint64_t expected, std::optional<std::uint64_t> size = std::nullopt) {
        const std::string target(path);
        const std::size_t slash = target.rfind('/');
        // A leftover carries its owner's name; one that stays is harmless.
        (void)velos::remove_stale_staged_files(slash == std::string::npos ? "." : target.substr(0, slash + 1));
        if (!writer_.open(path, expected).ok()) return fail(Outcome::write_failed);
        limit_ = size;
        if (size && !velos::room_for(writer_.fd(), *size)) return fail(Outcome::no_space);
        return true;
    }

    // Free room for zstd to write into.
    ZSTD_outBuffer room() {
        const std::span<char> free = writer_.room();
        return {free.data(), free.size(), 0};
    }
    // Takes what zstd wrote into room(). More than the declared size is
    // damage, whatever the frame goes on to say.
    bool took(const ZSTD_outBuffer& out) {
        if (out.pos == 0) return writer_.write_error() == 0 || fail(write_failure());
        if (limit_ && taken_ + out.pos > *limit_) return fail(Outcome::damaged);
        if (!space_known_ || taken_ + out.pos - space_checked_ >= kSpaceStep) {
            if (!velos::room_for(writer_.fd(), kSpaceStep)) return fail(Outcome::no_space);
            space_known_ = true;
            space_checked_ = taken_;
        }
        taken_ += out.pos;
        return writer_.took(out.pos) || fail(write_failure());
    }

    // Synced to disk, then renamed into place.
    bool commit() {
        const velos::Status committed = writer_.commit();
        return committed.ok() || fail(disk_full(committed.error()) ? Outcome::no_space : Outcome::write_failed);
    }

    // What went wrong on this side; nothing while all went well.
    [[nodiscard]] std::optional<Outcome> failure() const { return failure_; }

private:
    bool fail(Outcome why) {
        failure_ = why;
        return false;
    }
    Outcome write_failure() const {
        return disk_full(writer_.write_error()) ? Outcome::no_space : Outcome::write_failed;
    }

    velencode::StagedWriter writer_;
    std::uint64_t taken_ = 0;
    std::optional<std::uint64_t> limit_;
    bool space_known_ = false;
    std::uint64_t space_checked_ = 0;  // free space was last looked at here
    std::optional<Outcome> failure_;
};

std::unique_ptr<ZSTD_CCtx, CCtxFree> compressor(std::uint64_t size) {
    std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
    if (!cctx) return cctx;
    if (ZSTD_isError(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, VELENCODE_LEVEL)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 1)) ||
        // A file that changes size while it is read breaks the pledge and the
        // backup fails, rather than recording a size that is not its content's.
        ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(cctx.get(), size)))
        cctx.reset();
    // As `zstd -T1` does: one worker compresses while the other threads read
    // and write; a file of one chunk has nothing to overlap. A library built
    // without threads just compresses in turn.
    if (cctx && size > kChunk) (void)ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_nbWorkers, 1);
    return cctx;
}

// Compresses one chunk of input (the last one: empty, ending the frame).
bool compress(ZSTD_CCtx* cctx, Target& target, ZSTD_inBuffer input, bool last) {
    for (;;) {
        ZSTD_outBuffer output = target.room();
        if (output.size == 0) return false;
        const std::size_t remaining = ZSTD_compressStream2(cctx, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(remaining) || !target.took(output)) return false;
        if (last ? remaining == 0 : input.pos == input.size) return true;
    }
}

bool encode(const char* source_path, const char* target_path) {
    if (target_path == nullptr) return false;
    Source source(source_path);
    std::uint64_t size = 0;
    if (!source.usable(&size)) return false;
    const auto cctx = compressor(size);
    Target target;
    if (!cctx || !target.open(target_path, ZSTD_compressBound(size))) return false;
    // Three threads in turn: this one reads ahead, zstd's worker
    // compresses, the target's writes; random data costs zstd next to
    // nothing, so the reads and writes must not wait for each other.
    velencode::ReadAhead reader([&source](char* buffer, std::size_t n) { return source.read(buffer, n); }, size);
    for (;;) {
        std::span<const char> in;
        if (!reader.next(in)) return false;
        const bool last = in.empty();
        if (!compress(cctx.get(), target, {in.data(), in.size(), 0}, last)) return false;
        if (last) break;
    }
    return target.commit();
}

// The header decides first whether this is a backup at all: a zstd frame
// (not a skippable one) whose descriptor says it carries a checksum, so that
// damage cannot pass unnoticed. The magic number and the descriptor byte that
// follows it are fixed by the format (RFC 8878), and the descriptor says how
// long the rest of the header is.
std::size_t header_size(std::uint32_t descriptor) {
    const bool single_segment = (descriptor & 0x20) != 0;
    constexpr std::size_t kDictionaryIdSize[] = {0, 1, 2, 4};
    constexpr std::size_t kContentSizeSize[] = {0, 2, 4, 8};
    const std::size_t content_size_flag = descriptor >> 6;
    const std::size_t content_size = content_size_flag == 0 && single_segment ? 1 : kContentSizeSize[content_size_flag];
    return kHeaderStart + (single_segment ? 0 : 1) + kDictionaryIdSize[descriptor & 0x03] + content_size;
}

bool read_exactly(Source& source, char* in, std::size_t& have, std::size_t want) {
    while (have < want) {
        const ssize_t n = source.read(in + have, want - have);
        if (n <= 0) return false;  // a read error, or too short to be a frame
        have += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the frame header into in; `have` gets its length and `size` the
// content size the frame declares, when it declares one.
bool read_backup_header(Source& source, char* in, std::size_t& have, std::optional<std::uint64_t>& size) {
    have = 0;
    if (!read_exactly(source, in, have, kHeaderStart)) return false;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
    const std::uint32_t magic = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    if (magic != ZSTD_MAGICNUMBER || (byte(4) & kChecksumFlag) == 0) return false;
    if (!read_exactly(source, in, have, header_size(byte(4)))) return false;
    const unsigned long long declared = ZSTD_getFrameContentSize(in, have);
    if (declared == ZSTD_CONTENTSIZE_ERROR) return false;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN) size = declared;
    return true;
}

enum class Step { more, frame_done, failed };

// Decompresses one chunk of input. The frame's end checks the content size
// and the checksum; anything after it is not part of a backup.
Step decompress(ZSTD_DCtx* dctx, Target& target, ZSTD_inBuffer input) {
    for (;;) {
        ZSTD_outBuffer output = target.room();
        if (output.size == 0) return Step::failed;
        const std::size_t ret = ZSTD_decompressStream(dctx, &output, &input);
        if (ZSTD_isError(ret) || !target.took(output)) return Step::failed;
        if (ret == 0) return input.pos < input.size ? Step::failed : Step::frame_done;
        // A full output buffer may hold back more output; call again.
        if (input.pos == input.size && output.pos < output.size) return Step::more;
    }
}

Outcome decode(const char* source_path, const char* target_path) {
    if (target_path == nullptr) return Outcome::write_failed;
    Source source(source_path);
    std::uint64_t backup_size = 0;
    if (!source.usable(&backup_size)) return Outcome::damaged;
    // A buffer no larger than the backup, left uninitialised: a small one
    // touches only the pages it is read into.
    const std::size_t chunk = static_cast<std::size_t>(std::clamp<std::uint64_t>(backup_size, kLongestHeader, kChunk));
    const std::unique_ptr<char[]> in(new char[chunk]);  // NOLINT(cppcoreguidelines-owning-memory)
    std::size_t filled = 0;
    std::optional<std::uint64_t> size;
    if (!read_backup_header(source, in.get(), filled, size)) return Outcome::damaged;
    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    // The target's thread writes block n while this one decodes block n+1;
    // its buffers fit the declared content.
    Target target;
    if (!dctx) return Outcome::write_failed;
    if (!target.open(target_path, size.value_or(kChunk), size)) return target.failure().value_or(Outcome::write_failed);

    Step step = Step::more;
    for (;;) {
        if (filled == 0) {
            const ssize_t n = source.read(in.get(), chunk);
            if (n < 0) return Outcome::damaged;
            if (n == 0) break;
            filled = static_cast<std::size_t>(n);
        }
        if (step == Step::frame_done) return Outcome::damaged;  // bytes after the frame
        step = decompress(dctx.get(), target, {in.get(), filled, 0});
        // Either the frame is damaged, or the target said why it stopped.
        if (step == Step::failed) return target.failure().value_or(Outcome::damaged);
        filled = 0;
    }
    if (step != Step::frame_done) return Outcome::damaged;  // truncated
    return target.commit() ? Outcome::done : target.failure().value_or(Outcome::write_failed);
}

}  // namespace

extern "C" int32_t velencode_encode_file(const char* source_path, const char* target_path) {
    return encode(source_path, target_path) ? 1 : 0;
}

extern "C" int32_t velencode_decode_file(const char* source_path, const char* target_path) {
    return decode(source_path, target_path) == Outcome::done ? 1 : 0;
}

extern "C" int32_t velencode_restore_file(const char* source_path, const char* target_path) {
    return static_cast<std::int32_t>(decode(source_path, target_path));
}
