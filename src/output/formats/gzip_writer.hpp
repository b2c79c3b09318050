// gzip written through zlib: one member for each piece of the output.
#pragma once

#include "output/formats/writer_parts.hpp"

#ifdef QORVALEN_WITH_ZLIB
#include <zlib.h>
#endif

namespace qorvalen {

struct gzip_writer {
#ifdef QORVALEN_WITH_ZLIB
    z_stream z{};

    const char* open(int level, int) noexcept
    {
        // 15 window bits, and 16 more: a gzip header and trailer.
        return deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK ? nullptr
                                                                                           : "zlib cannot start";
    }
    library_step step(const char* in, std::size_t size, char* out, std::size_t room, bool last) noexcept
    {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = unsigned_count(size);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = unsigned_count(room);
        const bool whole = z.avail_in == size;
        const int status = deflate(&z, last && whole ? Z_FINISH : Z_NO_FLUSH);
        library_step done{.consumed = unsigned_count(size) - z.avail_in,
                          .produced = unsigned_count(room) - z.avail_out,
                          .stream_ended = status == Z_STREAM_END};
        if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
            done.error = z.msg != nullptr ? z.msg : "zlib cannot compress the table";
        return done;
    }
    void end() noexcept { deflateEnd(&z); }
#endif
};

} // namespace qorvalen
