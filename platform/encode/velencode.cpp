#include "velencode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "velos/staged_file.h"

namespace {

constexpr std::size_t kHeaderStart = 5;        // magic number and frame header descriptor
constexpr std::uint32_t kChecksumFlag = 0x04;  // descriptor bit: content checksum present

struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// A source file open for reading, closed on every way out.
class Source {
public:
    explicit Source(const char* path) : fd_(path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1) {}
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

// Level, checksum and content size in the frame header.
bool configure(ZSTD_CCtx* cctx, std::uint64_t size) {
    return !ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, VELENCODE_LEVEL)) &&
           !ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1)) &&
           !ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1)) &&
           // A file that changes size while it is read breaks the pledge and the
           // backup fails, rather than recording a size that is not its content's.
           !ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(cctx, size));
}

// Compresses one chunk read from the source (the last one is empty and ends
// the frame) and writes what comes out.
bool compress_chunk(ZSTD_CCtx* cctx, ZSTD_inBuffer& input, bool last, std::vector<char>& out,
                    velos::StagedFile& target) {
    for (;;) {
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        const std::size_t remaining = ZSTD_compressStream2(cctx, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(remaining)) return false;
        if (!target.write(out.data(), output.pos)) return false;
        if (last ? remaining == 0 : input.pos == input.size) return true;
    }
}

bool encode(const char* source_path, const char* target_path) {
    if (target_path == nullptr) return false;
    Source source(source_path);
    std::uint64_t size = 0;
    if (!source.usable(&size)) return false;

    std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
    if (!cctx || !configure(cctx.get(), size)) return false;

    velos::StagedFile target;
    if (!target.open(target_path)) return false;
    std::vector<char> in(ZSTD_CStreamInSize()), out(ZSTD_CStreamOutSize());
    for (;;) {
        const ssize_t n = source.read(in.data(), in.size());
        if (n < 0) return false;
        const bool last = n == 0;
        ZSTD_inBuffer input{in.data(), static_cast<std::size_t>(n), 0};
        if (!compress_chunk(cctx.get(), input, last, out, target)) return false;
        if (last) break;
    }
    return target.commit().ok();
}

// The header decides first whether this is a backup at all: a zstd frame
// (not a skippable one) whose descriptor says it carries a checksum, so that
// damage cannot pass unnoticed. The magic number and the descriptor byte that
// follows it are fixed by the format (RFC 8878). Leaves the header in `in`.
bool read_header(const Source& source, std::vector<char>& in) {
    std::size_t have = 0;
    while (have < kHeaderStart) {
        const ssize_t n = source.read(in.data() + have, kHeaderStart - have);
        if (n <= 0) return false;  // a read error, or too short to be a frame
        have += static_cast<std::size_t>(n);
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
    const std::uint32_t magic = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    return magic == ZSTD_MAGICNUMBER && (byte(4) & kChecksumFlag) != 0;
}

enum class Chunk { more, frame_done, bad };

// Decompresses what `input` holds and writes what comes out.
Chunk decompress_chunk(ZSTD_DCtx* dctx, ZSTD_inBuffer& input, std::vector<char>& out, velos::StagedFile& target) {
    for (;;) {
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        // Checks the content size and the checksum at the end of the frame.
        const std::size_t ret = ZSTD_decompressStream(dctx, &output, &input);
        if (ZSTD_isError(ret)) return Chunk::bad;
        if (!target.write(out.data(), output.pos)) return Chunk::bad;
        // Anything after the frame is not part of a backup.
        if (ret == 0) return input.pos < input.size ? Chunk::bad : Chunk::frame_done;
        // A full output buffer may hold back more output; call again.
        if (input.pos == input.size && output.pos < output.size) return Chunk::more;
    }
}

bool decode(const char* source_path, const char* target_path) {
    if (target_path == nullptr) return false;
    Source source(source_path);
    if (!source.usable()) return false;

    std::vector<char> in(ZSTD_DStreamInSize()), out(ZSTD_DStreamOutSize());
    if (!read_header(source, in)) return false;

    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    if (!dctx) return false;
    velos::StagedFile target;
    if (!target.open(target_path)) return false;

    bool frame_done = false;
    std::size_t filled = kHeaderStart;
    for (;;) {
        if (filled == 0) {
            const ssize_t n = source.read(in.data(), in.size());
            if (n < 0) return false;
            if (n == 0) break;
            filled = static_cast<std::size_t>(n);
        }
        // Anything after the frame is not part of a backup.
        if (frame_done) return false;
        ZSTD_inBuffer input{in.data(), filled, 0};
        const Chunk chunk = decompress_chunk(dctx.get(), input, out, target);
        if (chunk == Chunk::bad) return false;
        frame_done = chunk == Chunk::frame_done;
        filled = 0;
    }
    if (!frame_done) return false;  // truncated
    return target.commit().ok();
}

}  // namespace

extern "C" int32_t velencode_encode_file(const char* source_path, const char* target_path) {
    return encode(source_path, target_path) ? 1 : 0;
}

extern "C" int32_t velencode_decode_file(const char* source_path, const char* target_path) {
    return decode(source_path, target_path) ? 1 : 0;
}
