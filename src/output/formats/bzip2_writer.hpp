// bzip2 written through libbz2: one stream for each piece of the output.
#pragma once

#include "output/formats/writer_parts.hpp"

#ifdef QORVALEN_WITH_BZIP2
#include <bzlib.h>
#endif

namespace qorvalen {

struct bzip2_writer {
#ifdef QORVALEN_WITH_BZIP2
    bz_stream b{};

    const char* open(int level, int) noexcept
    {
        return BZ2_bzCompressInit(&b, level, 0, 0) == BZ_OK ? nullptr : "bzip2 cannot start";
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool last) noexcept
    {
        b.next_in = const_cast<char*>(in);
        b.avail_in = unsigned_count(size);
        b.next_out = out;
        b.avail_out = unsigned_count(room);
        const bool whole = b.avail_in == size;
        const int status = BZ2_bzCompress(&b, last && whole ? BZ_FINISH : BZ_RUN);
        library_step done{.consumed = unsigned_count(size) - b.avail_in,
                          .produced = unsigned_count(room) - b.avail_out,
                          .stream_ended = status == BZ_STREAM_END};
        if (status != BZ_STREAM_END && status != BZ_RUN_OK && status != BZ_FINISH_OK)
            done.error = "bzip2 cannot compress the table";
        return done;
    }
    void end() noexcept { BZ2_bzCompressEnd(&b); }
#endif
};

} // namespace qorvalen
