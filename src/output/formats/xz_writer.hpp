// xz written through liblzma's encoder of many threads.
#pragma once

#include "formats/xz.hpp"
#include "output/formats/writer_parts.hpp"

#include <cstdint>

namespace qorvalen {

struct xz_writer {
#ifdef QORVALEN_WITH_LZMA
    lzma_stream x = LZMA_STREAM_INIT;

    const char* open(int level, int threads) noexcept
    {
        // The library's blocks (three times the dictionary, 24 MiB at level
        // 6), one for each thread, and the check xz writes by default.
        lzma_mt options{};
        options.threads = static_cast<std::uint32_t>(threads);
        options.preset = static_cast<std::uint32_t>(level);
        options.check = LZMA_CHECK_CRC64;
        return lzma_stream_encoder_mt(&x, &options) == LZMA_OK ? nullptr : "liblzma cannot start";
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool last) noexcept
    {
        lzma_ret status = LZMA_OK;
        library_step done = lzma_step(x, in, size, out, room, last, status);
        if (status == LZMA_MEM_ERROR || status == LZMA_MEMLIMIT_ERROR)
            done.error = "not enough memory to compress the table";
        else if (status != LZMA_OK && status != LZMA_BUF_ERROR && status != LZMA_STREAM_END)
            done.error = "liblzma cannot compress the table";
        return done;
    }
    void end() noexcept { lzma_end(&x); }
#endif
};

} // namespace qorvalen
