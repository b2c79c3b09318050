// bzip2: its facts, and its decoding through libbz2.
#pragma once

#include "formats/format_parts.hpp"

#ifdef QORVALEN_WITH_BZIP2
#include <bzlib.h>
#endif

namespace qorvalen {

struct bzip2_format {
    // "BZh", the block size 1 to 9, then the first block's mark.
    static constexpr byte_mark magic{"BZh1\x31\x41\x59\x26\x53\x59", "BZh9\x31\x41\x59\x26\x53\x59"};
    // A next stream is told by "BZh" and its block size; anything else
    // after the last stream is trailing garbage. Written, it is a stream
    // for each piece of 1 MiB: a block of the highest level holds 900 000
    // bytes, so a piece is one block or two; streams one after the other
    // are one file to bzip2 and bzcat.
    static constexpr compressed_format facts{
        .name = "bzip2",
        .decompress = {"bzcat", "bzcat"},
        .decompress_on_windows = {"7z x -so", "7z x -si -so -tbzip2"},
        .tar_extract = {"tar -xOjf", "tar -xOjf -"},
        .magic = {magic, {}},
        .tail = {.word = "stream", .marks = {{"BZh1", "BZh9"}, {}}, .zeros = zero_bytes::no_padding, .warns = true},
        .writing = {.suffix = "bz2",
                     .levels = {.least = 1, .most = 9, .by_default = 9},
                     .compress = "bzip2",
                     .compress_on_windows = "7z a -tbzip2",
                     .piece_bytes = 1024 * 1024},
    };

    // Decoding, when this build has libbz2 (has_library).
#ifdef QORVALEN_WITH_BZIP2
    bz_stream b{};

    const char* open() noexcept
    {
        return BZ2_bzDecompressInit(&b, 0, 0) == BZ_OK ? nullptr : "bzip2 cannot start";
    }
    const char* next_stream() noexcept
    {
        // The library takes no call after the end of a stream.
        end();
        b = bz_stream{};
        return open();
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool) noexcept
    {
        b.next_in = const_cast<char*>(in);
        b.avail_in = unsigned_count(size);
        b.next_out = out;
        b.avail_out = unsigned_count(room);
        const int status = BZ2_bzDecompress(&b);
        library_step done{.consumed = unsigned_count(size) - b.avail_in,
                          .produced = unsigned_count(room) - b.avail_out,
                          .stream_ended = status == BZ_STREAM_END};
        if (status == BZ_DATA_ERROR)
            done.error = "data integrity (CRC) error in the data";
        else if (status == BZ_DATA_ERROR_MAGIC)
            done.error = "the data does not begin as bzip2 data does";
        else if (status != BZ_OK && status != BZ_STREAM_END)
            done.error = "bzip2 cannot decompress the data";
        return done;
    }
    void end() noexcept { BZ2_bzDecompressEnd(&b); }
#endif
};

} // namespace qorvalen
