#include "velencode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <vector>

#include "read_ahead.h"
#include "staged_writer.h"

namespace {

constexpr std::size_t kHeaderStart = 5;        // magic number and frame header descriptor
constexpr std::uint32_t kChecksumFlag = 0x04;  // descriptor bit: content checksum present

// Reads go a MiB at a time: fewer calls, and zstd's own buffer sizes
// (128 KiB) would make four times as many.
constexpr std::size_t kChunk = std::size_t{1} << 20;

struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// A source file open for reading, closed on every way out.
class Source {
public:
    explicit Source(const char* path) : fd_(path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1) {
        // Read ahead of us while we compress what came before.
        if (fd_ >= 0) (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~Source() {
        if (fd_ >= 0) ::close(fd_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Open and a regular file (a folder or a device is no backup source).
    bool usable(std::uint64_t* size = nullptr) const {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    // Bytes read (0 at the end), -1 on a read error.
    ssize_t read(void* buffer, std::size_t size) const {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

private:
    int fd_;
};

using velencode::StagedWriter;

// Free room in the target for zstd to write into.
ZSTD_outBuffer room(StagedWriter& target) {
    const std::span<char> free = target.room();
    return {free.data(), free.size(), 0};
}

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
bool compress(ZSTD_CCtx* cctx, StagedWriter& target, ZSTD_inBuffer input, bool last) {
    for (;;) {
        ZSTD_outBuffer output = room(target);
        if (output.size == 0) return false;
        const std::size_t remaining = ZSTD_compressStream2(cctx, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(remaining) || !target.took(output.pos)) return false;
        if (last ? remaining == 0 : input.pos == input.size) return true;
    }
}

bool encode(const char* source_path, const char* target_path) {
    if (target_path == nullptr) return false;
    Source source(source_path);
    std::uint64_t size = 0;
    if (!source.usable(&size)) return false;
    const auto cctx = compressor(size);
    StagedWriter target;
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
// follows it are fixed by the format (RFC 8878).
// Reads the first stretch of the backup into `in` (at most `capacity`
// bytes); how many it read, 0 when this is no backup.
std::size_t read_backup_header(const Source& source, char* in, std::size_t capacity) {
    std::size_t have = 0;
    while (have < kHeaderStart) {
        const ssize_t n = source.read(in + have, capacity - have);
        if (n <= 0) return 0;  // a read error, or too short to be a frame
        have += static_cast<std::size_t>(n);
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
    const std::uint32_t magic = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    return magic == ZSTD_MAGICNUMBER && (byte(4) & kChecksumFlag) != 0 ? have : 0;
}

enum class Step { more, frame_done, failed };

// Decompresses one chunk of input. The frame's end checks the content size
// and the checksum; anything after it is not part of a backup.
Step decompress(ZSTD_DCtx* dctx, StagedWriter& target, ZSTD_inBuffer input) {
    for (;;) {
        ZSTD_outBuffer output = room(target);
        if (output.size == 0) return Step::failed;
        const std::size_t ret = ZSTD_decompressStream(dctx, &output, &input);
        if (ZSTD_isError(ret) || !target.took(output.pos)) return Step::failed;
        if (ret == 0) return input.pos < input.size ? Step::failed : Step::frame_done;
        // A full output buffer may hold back more output; call again.
        if (input.pos == input.size && output.pos < output.size) return Step::more;
    }
}

bool decode(const char* source_path, const char* target_path) {
    if (target_path == nullptr) return false;
    Source source(source_path);
    std::uint64_t size = 0;
    if (!source.usable(&size)) return false;
    // A buffer no larger than the backup (a small one is read in one go),
    // left uninitialised: only the pages read into are touched.
    const std::size_t chunk = static_cast<std::size_t>(std::clamp<std::uint64_t>(size, kHeaderStart, kChunk));
    const std::unique_ptr<char[]> in(new char[chunk]);  // NOLINT(cppcoreguidelines-owning-memory)
    std::size_t filled = read_backup_header(source, in.get(), chunk);
    if (filled == 0) return false;
    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    // The target's thread writes block n while this one decodes block n+1;
    // its buffers fit the content the frame header announces, if it does.
    const unsigned long long content = ZSTD_getFrameContentSize(in.get(), filled);
    StagedWriter target;
    const bool announced = content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR;
    if (!dctx || !target.open(target_path, announced ? content : kChunk)) return false;

    Step step = Step::more;
    for (;;) {
        if (filled == 0) {
            const ssize_t n = source.read(in.get(), chunk);
            if (n < 0) return false;
            if (n == 0) break;
            filled = static_cast<std::size_t>(n);
        }
        if (step == Step::frame_done) return false;  // bytes after the frame
        step = decompress(dctx.get(), target, {in.get(), filled, 0});
        if (step == Step::failed) return false;
        filled = 0;
    }
    return step == Step::frame_done && target.commit();  // else truncated
}

}  // namespace

extern "C" int32_t velencode_encode_file(const char* source_path, const char* target_path) {
    return encode(source_path, target_path) ? 1 : 0;
}

extern "C" int32_t velencode_decode_file(const char* source_path, const char* target_path) {
    return decode(source_path, target_path) ? 1 : 0;
}
