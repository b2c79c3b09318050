// Decoders of the compressed formats, each through the library made for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/compression.hpp"

namespace qorvalen {

// Tells whether this build reads a format (its library was found).
bool can_decode(compression format) noexcept;
// The formats this build reads, named as users know them: "gzip, xz".
std::string decodable_formats();

// What one step of decoding did.
struct decode_step {
    std::size_t consumed = 0; // compressed bytes taken
    std::size_t produced = 0; // bytes written
    bool failed = false;      // the stream is damaged: error() says how
};

// The bytes after the last stream that decoding passed over, as the
// format's tool ignores them: how many, and what they follow.
struct passed_over_bytes {
    std::int64_t count = 0;
    bool to_the_end = false; // all of them, up to the input's end; else at least count
    std::string after;       // a stream of the format: "gzip member" (stream_tail::unit)
    const char* format = ""; // the format, whose tool ignores them too: "gzip"
};

// Decodes one compressed stream, or several one after the other, as zcat,
// bzcat, xzcat and zstdcat do, a piece at a time; what follows the last
// stream is taken as those tools take it (stream_tail).
class decoder {
public:
    // Needs can_decode(format).
    explicit decoder(compression format);
    ~decoder();
    decoder(const decoder&) = delete;
    decoder& operator=(const decoder&) = delete;

    // Decodes from the size bytes at in into the room bytes at out; with
    // last, in holds the last of the compressed bytes.
    decode_step step(const char* in, std::size_t size, char* out, std::size_t room, bool last);
    // Tells whether the compressed bytes so far end where a stream ends:
    // when the input ends, anything else is a cut-off file.
    bool at_stream_end() const noexcept { return at_stream_end_; }
    // Tells whether what follows the last stream is bytes that the format's
    // tool ignores with a warning: step() takes the rest of the input
    // without decoding it, only counting it.
    bool passes_over_the_rest() const noexcept { return passing_over_; }
    // Those bytes, as many as step() took (all of them when it was given
    // the end of the input); none when there are none.
    std::optional<passed_over_bytes> bytes_passed_over() const;
    // The library's words for what went wrong.
    const std::string& error() const noexcept { return error_; }

    struct state; // the library's state, and what follows a stream

private:
    decode_step decode(const char* in, std::size_t size, char* out, std::size_t room, bool last);
    decode_step after_stream(const char* in, std::size_t size, char* out, std::size_t room, bool last);
    void start_next_stream();

    compression format_;
    std::unique_ptr<state> state_;
    bool at_stream_end_ = false;
    bool passing_over_ = false;
    std::int64_t passed_over_ = 0;   // the bytes taken after the last stream
    bool passed_over_to_end_ = false; // all of them, up to the input's end
    std::string error_;
};

} // namespace qorvalen
