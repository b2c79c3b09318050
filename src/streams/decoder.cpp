#include "streams/decoder.hpp"

// Each format is read when the build found its library; the build sets
// QORVALEN_WITH_ZLIB, _BZIP2, _LZMA and _ZSTD for those it found.
#ifdef QORVALEN_WITH_ZLIB
#include <zlib.h>
#endif
#ifdef QORVALEN_WITH_BZIP2
#include <bzlib.h>
#endif
#ifdef QORVALEN_WITH_LZMA
#include <lzma.h>
#endif
#ifdef QORVALEN_WITH_ZSTD
#include <zstd.h>
#endif

#include <cstdint>
#include <limits>

namespace qorvalen {

namespace {

// The largest piece a library takes in one call.
constexpr std::size_t max_piece = std::numeric_limits<unsigned>::max();

unsigned piece(std::size_t size) noexcept
{
    return static_cast<unsigned>(size < max_piece ? size : max_piece);
}

} // namespace

struct decoder::state {
#ifdef QORVALEN_WITH_ZLIB
    z_stream gzip{};
#endif
#ifdef QORVALEN_WITH_BZIP2
    bz_stream bzip2{};
#endif
#ifdef QORVALEN_WITH_LZMA
    lzma_stream xz = LZMA_STREAM_INIT;
#endif
#ifdef QORVALEN_WITH_ZSTD
    ZSTD_DStream* zstd = nullptr;
#endif
};

bool can_decode(compression format) noexcept
{
    switch (format) {
    case compression::gzip:
#ifdef QORVALEN_WITH_ZLIB
        return true;
#else
        return false;
#endif
    case compression::bzip2:
#ifdef QORVALEN_WITH_BZIP2
        return true;
#else
        return false;
#endif
    case compression::xz:
#ifdef QORVALEN_WITH_LZMA
        return true;
#else
        return false;
#endif
    case compression::zstd:
#ifdef QORVALEN_WITH_ZSTD
        return true;
#else
        return false;
#endif
    }
    return false;
}

std::string decodable_formats()
{
    std::string names;
    const struct {
        compression format;
        const char* name;
    } formats[] = {{compression::gzip, "gzip"}, {compression::bzip2, "bzip2"}, {compression::xz, "xz"},
                   {compression::zstd, "zstd"}};
    for (const auto& known : formats)
        if (can_decode(known.format))
            names.append(names.empty() ? "" : ", ").append(known.name);
    return names.empty() ? "none" : names;
}

decoder::decoder(compression format) : format_(format), state_(std::make_unique<state>())
{
    switch (format_) {
    case compression::gzip:
#ifdef QORVALEN_WITH_ZLIB
        // 15 window bits, and 32 more: a gzip or a zlib header.
        if (inflateInit2(&state_->gzip, 15 + 32) != Z_OK)
            error_ = "zlib cannot start";
#endif
        break;
    case compression::bzip2:
#ifdef QORVALEN_WITH_BZIP2
        if (BZ2_bzDecompressInit(&state_->bzip2, 0, 0) != BZ_OK)
            error_ = "bzip2 cannot start";
#endif
        break;
    case compression::xz:
#ifdef QORVALEN_WITH_LZMA
        if (lzma_stream_decoder(&state_->xz, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
            error_ = "liblzma cannot start";
#endif
        break;
    case compression::zstd:
#ifdef QORVALEN_WITH_ZSTD
        state_->zstd = ZSTD_createDStream();
        if (state_->zstd == nullptr || ZSTD_isError(ZSTD_initDStream(state_->zstd)))
            error_ = "zstd cannot start";
#endif
        break;
    }
}

decoder::~decoder()
{
    switch (format_) {
    case compression::gzip:
#ifdef QORVALEN_WITH_ZLIB
        inflateEnd(&state_->gzip);
#endif
        break;
    case compression::bzip2:
#ifdef QORVALEN_WITH_BZIP2
        BZ2_bzDecompressEnd(&state_->bzip2);
#endif
        break;
    case compression::xz:
#ifdef QORVALEN_WITH_LZMA
        lzma_end(&state_->xz);
#endif
        break;
    case compression::zstd:
#ifdef QORVALEN_WITH_ZSTD
        ZSTD_freeDStream(state_->zstd);
#endif
        break;
    }
}

decode_step decoder::step([[maybe_unused]] const char* in, [[maybe_unused]] std::size_t size,
                          [[maybe_unused]] char* out, [[maybe_unused]] std::size_t room, [[maybe_unused]] bool last)
{
    decode_step done;
    if (!error_.empty()) {
        done.failed = true;
        return done;
    }
    switch (format_) {
    case compression::gzip: {
#ifdef QORVALEN_WITH_ZLIB
        z_stream& z = state_->gzip;
        // A gzip file may hold several members one after the other.
        if (at_stream_end_ && size > 0) {
            inflateReset(&z);
            at_stream_end_ = false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = piece(size);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = piece(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        done.consumed = piece(size) - z.avail_in;
        done.produced = piece(room) - z.avail_out;
        if (status == Z_STREAM_END)
            at_stream_end_ = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            error_ = z.msg != nullptr ? z.msg : "the data is damaged";
#endif
        break;
    }
    case compression::bzip2: {
#ifdef QORVALEN_WITH_BZIP2
        bz_stream& b = state_->bzip2;
        if (at_stream_end_ && size == 0)
            break; // the library takes no call after the end of a stream
        if (at_stream_end_) {
            BZ2_bzDecompressEnd(&b);
            b = bz_stream{};
            BZ2_bzDecompressInit(&b, 0, 0);
            at_stream_end_ = false;
        }
        b.next_in = const_cast<char*>(in);
        b.avail_in = piece(size);
        b.next_out = out;
        b.avail_out = piece(room);
        const int status = BZ2_bzDecompress(&b);
        done.consumed = piece(size) - b.avail_in;
        done.produced = piece(room) - b.avail_out;
        if (status == BZ_STREAM_END)
            at_stream_end_ = true;
        else if (status == BZ_DATA_ERROR)
            error_ = "data integrity (CRC) error in the data";
        else if (status == BZ_DATA_ERROR_MAGIC)
            error_ = "the data does not begin as bzip2 data does";
        else if (status != BZ_OK)
            error_ = "bzip2 cannot decompress the data";
#endif
        break;
    }
    case compression::xz: {
#ifdef QORVALEN_WITH_LZMA
        lzma_stream& x = state_->xz;
        x.next_in = reinterpret_cast<const std::uint8_t*>(in);
        x.avail_in = size;
        x.next_out = reinterpret_cast<std::uint8_t*>(out);
        x.avail_out = room;
        const lzma_ret status = lzma_code(&x, last ? LZMA_FINISH : LZMA_RUN);
        done.consumed = size - x.avail_in;
        done.produced = room - x.avail_out;
        if (status == LZMA_STREAM_END)
            at_stream_end_ = true;
        else if (status == LZMA_DATA_ERROR)
            error_ = "compressed data is corrupt";
        else if (status == LZMA_FORMAT_ERROR)
            error_ = "the data is not in the xz format";
        else if (status == LZMA_MEM_ERROR || status == LZMA_MEMLIMIT_ERROR)
            error_ = "not enough memory to decompress the data";
        else if (status != LZMA_OK && status != LZMA_BUF_ERROR)
            error_ = "liblzma cannot decompress the data";
#endif
        break;
    }
    case compression::zstd: {
#ifdef QORVALEN_WITH_ZSTD
        ZSTD_inBuffer input{in, size, 0};
        ZSTD_outBuffer output{out, room, 0};
        const std::size_t status = ZSTD_decompressStream(state_->zstd, &output, &input);
        done.consumed = input.pos;
        done.produced = output.pos;
        if (ZSTD_isError(status))
            error_ = ZSTD_getErrorName(status);
        else if (done.consumed > 0 || done.produced > 0)
            at_stream_end_ = status == 0; // a frame ended, and all of it is written
#endif
        break;
    }
    }
    done.failed = !error_.empty();
    return done;
}

} // namespace qorvalen
