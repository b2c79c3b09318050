// What every compressed format's writer is made of.
#pragma once

#include "formats/format_parts.hpp"

#include <concepts>
#include <cstddef>
#include <string_view>

namespace qorvalen {

// The levels a format's command line takes, and the one it uses by default.
struct compression_levels {
    int least;
    int most;
    int by_default;
};

// What a format's output is to the user: the end of its files' names
// ("gz"), its levels, the commands that compress a plain file into it in
// place (POSIX, and on Windows 7-Zip's, which takes the new file's name
// first; none where 7-Zip does not write the format), and how its threads
// share the work: a stream of its own for each piece of the plain output
// (gzip, bzip2), or one stream whose library shares it out (xz, zstd).
struct writer_facts {
    std::string_view suffix;
    compression_levels levels;
    const char* compress;
    const char* compress_on_windows;
    std::size_t piece_bytes;
};

// A format's encoding, which its writer has when this build has the
// format's library. open() starts one stream at a level, its library's
// threads given (those of a stream per piece ignore it); step() encodes from
// the size bytes at in into the room bytes at out, with last when in holds
// the last of the stream's bytes, and stream_ended once all of it is
// written; end() frees what it holds. open() returns the library's words
// when it fails, or nullptr.
template <typename Writer>
concept has_encoder = requires(Writer& writer, const char* in, std::size_t size, char* out, bool last) {
    { writer.open(1, 1) } -> std::same_as<const char*>;
    { writer.step(in, size, out, size, last) } -> std::same_as<library_step>;
    writer.end();
};

} // namespace qorvalen
