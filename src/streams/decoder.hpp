// streams/: the table files as byte streams.
// Decoders of the compressed formats, each through the library made for it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace qorvalen {

enum class compression { gzip, bzip2, xz, zstd };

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

// Decodes one compressed stream, or several one after the other, as zcat,
// bzcat, xzcat and zstdcat do, a piece at a time.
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
    // The library's words for what went wrong.
    const std::string& error() const noexcept { return error_; }

    struct state; // the library's state, by format

private:
    compression format_;
    std::unique_ptr<state> state_;
    bool at_stream_end_ = false;
    std::string error_;
};

} // namespace qorvalen
