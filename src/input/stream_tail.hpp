// What follows the end of a compressed stream, as the format's tool takes it.
// That is another stream, padding it passes over in silence, or bytes it
// ignores with a warning (gzip, bzip2) or refuses (xz, zstd).
#pragma once

#include "formats/format_parts.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvalen {

class stream_tail {
public:
    enum class verdict {
        open,        // another stream, or padding, so far: more bytes must tell
        next_stream, // another stream begins with the bytes held
        ignored,     // no stream: the format's tool warns and gives the data before them
        refused,     // no stream: the format's tool refuses the file
    };

    explicit stream_tail(const compressed_format& format) noexcept : format_(&format) {}

    // Starts over at the end of a stream.
    void restart() noexcept;
    // Looks at bytes that follow the end of the stream, while the verdict is
    // open; returns how many it took, the one that ended it included.
    std::size_t take(const char* bytes, std::size_t size);
    // At the end of the input: settles an open verdict, to refused when what
    // came is not padding. Returns false when it is the start of a stream,
    // which is then cut off.
    bool end_of_input() noexcept;

    verdict what() const noexcept { return verdict_; }
    // The first bytes of the next stream, for its decoder.
    std::string_view next_stream_start() const noexcept { return held_; }
    // The bytes taken since the stream ended.
    std::int64_t bytes_taken() const noexcept { return taken_; }
    // What a stream of the format is called: "gzip member", "xz stream".
    std::string unit() const;
    // Why the format's tool refuses what follows, once refused.
    std::string refusal() const;

private:
    const compressed_format* format_;
    verdict verdict_ = verdict::open;
    std::string held_; // the bytes that begin a stream's mark so far
    std::int64_t zeros_ = 0; // the zero bytes that came first
    std::int64_t taken_ = 0;

    void look_at(char byte);
};

} // namespace qorvalen
