#include "streams/decoder.hpp"

#include "streams/stream_tail.hpp"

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
    explicit state(compression format) noexcept : tail(format) {}

    stream_tail tail; // what follows the end of a stream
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

const char* format_name(compression format) noexcept
{
    switch (format) {
    case compression::gzip:
        return "gzip";
    case compression::bzip2:
        return "bzip2";
    case compression::xz:
        return "xz";
    case compression::zstd:
        break;
    }
    return "zstd";
}

std::string decodable_formats()
{
    std::string names;
    for (const compression format : {compression::gzip, compression::bzip2, compression::xz, compression::zstd})
        if (can_decode(format))
            names.append(names.empty() ? "" : ", ").append(format_name(format));
    return names.empty() ? "none" : names;
}

decoder::decoder(compression format) : format_(format), state_(std::make_unique<state>(format))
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
        // One stream: the stream padding and the streams after it are
        // taken as they come (stream_tail).
        if (lzma_stream_decoder(&state_->xz, UINT64_MAX, 0) != LZMA_OK)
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

decode_step decoder::step(const char* in, std::size_t size, char* out, std::size_t room, bool last)
{
    decode_step done;
    if (!error_.empty()) {
        done.failed = true;
        return done;
    }
    if (passing_over_) {
        done.consumed = size;
        passed_over_ += static_cast<std::int64_t>(size);
        passed_over_to_end_ = last && size == 0;
    } else {
        done = at_stream_end_ ? after_stream(in, size, out, room, last) : decode(in, size, out, room, last);
    }
    done.failed = !error_.empty();
    return done;
}

std::string decoder::bytes_passed_over() const
{
    if (!passing_over_)
        return {};
    const bool one = passed_over_ == 1;
    return std::string(passed_over_to_end_ ? "" : "at least ") + std::to_string(passed_over_) +
           (one ? " byte" : " bytes") + " after the last " + state_->tail.unit() + (one ? " was" : " were") +
           " not read (" + format_name(format_) + " ignores such bytes too, as trailing garbage)";
}

// Takes the bytes after the end of a stream until they tell what they are:
// the mark of another stream, which goes to the library once it is whole,
// padding, or bytes to pass over or to refuse.
decode_step decoder::after_stream(const char* in, std::size_t size, char* out, std::size_t room, bool last)
{
    stream_tail& tail = state_->tail;
    decode_step done;
    if (size == 0) {
        if (last && !tail.end_of_input())
            at_stream_end_ = false; // the mark of a stream, cut off
        else if (tail.what() == stream_tail::verdict::refused)
            error_ = tail.refusal();
        return done;
    }
    done.consumed = tail.take(in, size);
    switch (tail.what()) {
    case stream_tail::verdict::open:
        break;
    case stream_tail::verdict::next_stream: {
        start_next_stream();
        // A mark is the first bytes of a header, which the library takes
        // whole, writing nothing yet.
        const std::string_view mark = tail.next_stream_start();
        done.produced = decode(mark.data(), mark.size(), out, room, false).produced;
        break;
    }
    case stream_tail::verdict::ignored:
        passing_over_ = true;
        passed_over_ = tail.bytes_taken() + static_cast<std::int64_t>(size - done.consumed);
        done.consumed = size;
        break;
    case stream_tail::verdict::refused:
        error_ = tail.refusal();
        break;
    }
    return done;
}

void decoder::start_next_stream()
{
    at_stream_end_ = false;
    switch (format_) {
    case compression::gzip:
#ifdef QORVALEN_WITH_ZLIB
        inflateReset(&state_->gzip);
#endif
        break;
    case compression::bzip2:
#ifdef QORVALEN_WITH_BZIP2
        // The library takes no call after the end of a stream.
        BZ2_bzDecompressEnd(&state_->bzip2);
        state_->bzip2 = bz_stream{};
        if (BZ2_bzDecompressInit(&state_->bzip2, 0, 0) != BZ_OK)
            error_ = "bzip2 cannot start";
#endif
        break;
    case compression::xz:
#ifdef QORVALEN_WITH_LZMA
        if (lzma_stream_decoder(&state_->xz, UINT64_MAX, 0) != LZMA_OK)
            error_ = "liblzma cannot start";
#endif
        break;
    case compression::zstd:
        break; // the library begins the next frame by itself
    }
}

// Decodes within a stream, through the format's library.
decode_step decoder::decode([[maybe_unused]] const char* in, [[maybe_unused]] std::size_t size,
                            [[maybe_unused]] char* out, [[maybe_unused]] std::size_t room, [[maybe_unused]] bool last)
{
    decode_step done;
    if (!error_.empty())
        return done;
    switch (format_) {
    case compression::gzip: {
#ifdef QORVALEN_WITH_ZLIB
        z_stream& z = state_->gzip;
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
        else if (status == 0 && (done.consumed > 0 || done.produced > 0))
            at_stream_end_ = true; // a frame ended, and all of it is written
#endif
        break;
    }
    }
    if (at_stream_end_)
        state_->tail.restart();
    return done;
}

} // namespace qorvalen
