// gzip: its facts, and its decoding through zlib.
#pragma once

#include "formats/format_parts.hpp"

#ifdef QORVALEN_WITH_ZLIB
#include <zlib.h>
#endif

namespace qorvalen {

struct gzip_format {
    static constexpr byte_mark magic{"\x1f\x8b", "\x1f\x8b"};
    // Zero bytes after the last member are padding to the end, anything
    // else trailing garbage. Written, it is a member for each piece of 1
    // MiB, which loses a few hundredths of a percent of the size to the
    // window that each member starts empty; members one after the other are
    // one file to gzip, zcat and every reader of the format.
    static constexpr compressed_format facts{
        .name = "gzip",
        .decompress = {"zcat", "zcat"},
        .decompress_on_windows = {"7z x -so", "7z x -si -so -tgzip"},
        .tar_extract = {"tar -xOzf", "tar -xOzf -"},
        .magic = {magic, {}},
        .tail = {.word = "member", .marks = {magic, {}}, .zeros = zero_bytes::padding_to_end, .warns = true},
        .writing = {.suffix = "gz",
                     .levels = {.least = 1, .most = 9, .by_default = 6},
                     .compress = "gzip",
                     .compress_on_windows = "7z a -tgzip",
                     .piece_bytes = 1024 * 1024},
    };

    // Decoding, when this build has zlib (has_library).
#ifdef QORVALEN_WITH_ZLIB
    z_stream z{};

    const char* open() noexcept
    {
        // 15 window bits, and 32 more: a gzip or a zlib header.
        return inflateInit2(&z, 15 + 32) == Z_OK ? nullptr : "zlib cannot start";
    }
    const char* next_stream() noexcept
    {
        inflateReset(&z);
        return nullptr;
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool) noexcept
    {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = unsigned_count(size);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = unsigned_count(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        library_step done{.consumed = unsigned_count(size) - z.avail_in,
                          .produced = unsigned_count(room) - z.avail_out,
                          .stream_ended = status == Z_STREAM_END};
        if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
            done.error = z.msg != nullptr ? z.msg : "the data is damaged";
        return done;
    }
    void end() noexcept { inflateEnd(&z); }
#endif
};

} // namespace qorvalen
