// What every compressed format's writer is made of.
#pragma once

#include "formats/format_parts.hpp"

#include <concepts>
#include <cstddef>

namespace qorvalen {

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
