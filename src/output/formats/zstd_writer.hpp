// zstd written through libzstd and its worker threads.
#pragma once

#include "output/formats/writer_parts.hpp"

#ifdef QORVALEN_WITH_ZSTD
#include <zstd.h>
#endif

namespace qorvalen {

struct zstd_writer {
#ifdef QORVALEN_WITH_ZSTD
    ZSTD_CCtx* z = nullptr;

    const char* open(int level, int threads) noexcept
    {
        z = ZSTD_createCCtx();
        if (z == nullptr || ZSTD_isError(ZSTD_CCtx_setParameter(z, ZSTD_c_compressionLevel, level)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(z, ZSTD_c_checksumFlag, 1)))
            return "zstd cannot start";
        // A library built without threads refuses workers, and compresses
        // on the calling thread.
        ZSTD_CCtx_setParameter(z, ZSTD_c_nbWorkers, threads);
        return nullptr;
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool last) noexcept
    {
        ZSTD_inBuffer input{in, size, 0};
        ZSTD_outBuffer output{out, room, 0};
        const std::size_t status = ZSTD_compressStream2(z, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(status))
            return {.consumed = input.pos,
                    .produced = output.pos,
                    .stream_ended = false,
                    .error = ZSTD_getErrorName(status)};
        // 0 at the end: the frame is whole, and all of it is written.
        return {.consumed = input.pos, .produced = output.pos, .stream_ended = last && status == 0};
    }
    void end() noexcept { ZSTD_freeCCtx(z); }
#endif
};

} // namespace qorvalen
