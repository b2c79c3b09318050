// zstd: its facts, and its decoding through libzstd.
#pragma once

#include "formats/format_parts.hpp"

#ifdef QORVALEN_WITH_ZSTD
#include <zstd.h>
#endif

namespace qorvalen {

struct zstd_format {
    static constexpr byte_mark magic{"\x28\xb5\x2f\xfd", "\x28\xb5\x2f\xfd"};
    // A frame that holds no data, which zstdcat passes over wherever it
    // stands: its first byte 0x50 to 0x5F. The parallel compressor, pzstd,
    // begins its files with one.
    static constexpr byte_mark skippable_frame{"\x50\x2a\x4d\x18", "\x5f\x2a\x4d\x18"};
    // A file begins with either frame, and so does what follows a frame;
    // anything else after the last frame is refused. Written, its levels
    // are those of the command line without --ultra; 7-Zip writes no zstd.
    static constexpr compressed_format facts{
        .name = "zstd",
        .decompress = {"zstdcat", "zstdcat"},
        .decompress_on_windows = {"7z x -so", nullptr},
        .tar_extract = {"tar --zstd -xOf", "tar --zstd -xOf -"},
        .magic = {magic, skippable_frame},
        .tail = {.word = "frame", .marks = {magic, skippable_frame}, .zeros = zero_bytes::no_padding, .warns = false},
        .writing = {.suffix = "zst",
                     .levels = {.least = 1, .most = 19, .by_default = 3},
                     .compress = "zstd --rm -q",
                     .compress_on_windows = nullptr,
                     .piece_bytes = 0},
    };

    // Decoding, when this build has libzstd (has_library).
#ifdef QORVALEN_WITH_ZSTD
    ZSTD_DStream* z = nullptr;

    const char* open() noexcept
    {
        z = ZSTD_createDStream();
        return z != nullptr && !ZSTD_isError(ZSTD_initDStream(z)) ? nullptr : "zstd cannot start";
    }
    const char* next_stream() noexcept
    {
        return nullptr; // the library begins the next frame by itself
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool) noexcept
    {
        ZSTD_inBuffer input{in, size, 0};
        ZSTD_outBuffer output{out, room, 0};
        const std::size_t status = ZSTD_decompressStream(z, &output, &input);
        if (ZSTD_isError(status))
            return {.consumed = input.pos,
                    .produced = output.pos,
                    .stream_ended = false,
                    .error = ZSTD_getErrorName(status)};
        // 0: a frame ended, and all of it is written.
        return {.consumed = input.pos,
                .produced = output.pos,
                .stream_ended = status == 0 && (input.pos > 0 || output.pos > 0)};
    }
    void end() noexcept { ZSTD_freeDStream(z); }
#endif
};

} // namespace qorvalen
