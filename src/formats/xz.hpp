// xz: its facts, and its decoding through liblzma.
#pragma once

#include "formats/format_parts.hpp"

#ifdef QORVALEN_WITH_LZMA
#include <lzma.h>
#endif

#include <cstdint>
#include <string_view>

namespace qorvalen {

#ifdef QORVALEN_WITH_LZMA
// Runs liblzma on the stream from the size bytes at in into the room bytes
// at out, to the stream's end with last; status is what it returned. Both
// ways, decoding and encoding, go through it.
inline library_step lzma_step(lzma_stream& x, const char* in, std::size_t size, char* out, std::size_t room,
                              bool last, lzma_ret& status) noexcept
{
    x.next_in = reinterpret_cast<const std::uint8_t*>(in);
    x.avail_in = size;
    x.next_out = reinterpret_cast<std::uint8_t*>(out);
    x.avail_out = room;
    status = lzma_code(&x, last ? LZMA_FINISH : LZMA_RUN);
    return {.consumed = size - x.avail_in, .produced = room - x.avail_out, .stream_ended = status == LZMA_STREAM_END};
}
#endif

struct xz_format {
    static constexpr byte_mark magic{std::string_view("\xfd" "7zXZ\0", 6), std::string_view("\xfd" "7zXZ\0", 6)};
    // Stream padding, zero bytes in fours, may come before a next stream or
    // the end; anything else after the last stream is refused.
    static constexpr compressed_format facts{
        .name = "xz",
        .decompress = {"xzcat", "xzcat"},
        .decompress_on_windows = {"7z x -so", "7z x -si -so -txz"},
        .tar_extract = {"tar -xOJf", "tar -xOJf -"},
        .magic = {magic, {}},
        .tail = {.word = "stream", .marks = {magic, {}}, .zeros = zero_bytes::padding_in_fours, .warns = false},
        .writing = {.suffix = "xz",
                     .levels = {.least = 0, .most = 9, .by_default = 6},
                     .compress = "xz",
                     .compress_on_windows = "7z a -txz",
                     .piece_bytes = 0},
    };

    // Decoding, when this build has liblzma (has_library).
#ifdef QORVALEN_WITH_LZMA
    lzma_stream x = LZMA_STREAM_INIT;

    const char* open() noexcept
    {
        // One stream: the stream padding and the streams after it are
        // taken as they come (stream_tail).
        return lzma_stream_decoder(&x, UINT64_MAX, 0) == LZMA_OK ? nullptr : "liblzma cannot start";
    }
    const char* next_stream() noexcept { return open(); }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool last) noexcept
    {
        lzma_ret status = LZMA_OK;
        library_step done = lzma_step(x, in, size, out, room, last, status);
        if (status == LZMA_DATA_ERROR)
            done.error = "compressed data is corrupt";
        else if (status == LZMA_FORMAT_ERROR)
            done.error = "the data is not in the xz format";
        else if (status == LZMA_MEM_ERROR || status == LZMA_MEMLIMIT_ERROR)
            done.error = "not enough memory to decompress the data";
        else if (status != LZMA_OK && status != LZMA_BUF_ERROR && status != LZMA_STREAM_END)
            done.error = "liblzma cannot decompress the data";
        return done;
    }
    void end() noexcept { lzma_end(&x); }
#endif
};

} // namespace qorvalen
