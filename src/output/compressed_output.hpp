// The output compressed as its name asks: gzip, bzip2, xz or zstd, on every
// thread.
#pragma once

#include "formats/compression.hpp"
#include "output/formats/writer_parts.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qorvalen {

// Returns the format an output's name ends in (".gz", ".bz2", ".xz",
// ".zst", in any case) after more of its last part, or none for a plain
// output.
std::optional<compression> compression_named_by(std::string_view path) noexcept;
// The format's name, as users know it ("gzip"), and its writer's facts.
const char* compression_name(compression format) noexcept;
const writer_facts& writer_facts_of(compression format) noexcept;
// Tells whether this build writes a format (its library was found).
bool can_encode(compression format) noexcept;
// The formats this build writes, named as users know them: "gzip, xz".
std::string encodable_formats();

// How a compressed output is written.
struct output_compression {
    compression format;
    int level;   // within the format's levels (writer_facts)
    int threads; // that compress at once
};

// The compressed form of a plain output, made a piece at a time. A format
// written as a stream per piece (gzip, bzip2) has its pieces compressed by
// a pool of threads and handed back in order; the others go through their
// library, which shares the work among its own threads. Either way the
// memory held is a few pieces for each thread, whatever the output's size.
class compressed_output {
public:
    // Needs can_encode(how.format).
    explicit compressed_output(const output_compression& how);
    ~compressed_output();
    compressed_output(const compressed_output&) = delete;
    compressed_output& operator=(const compressed_output&) = delete;

    // Takes the next plain bytes. Returns the compressed bytes ready to be
    // written, in order, valid until the next call.
    std::string_view compress(std::string_view plain);
    // Ends the compressed form. Returns the rest of it, as compress() does.
    std::string_view finish();
    // The library's words, once it failed; nullptr while it has not.
    const char* error() const noexcept { return error_; }

    struct piece;  // a piece of the plain output, and what it compresses to
    struct stream; // the one stream of a format that is not written in pieces

private:
    void hand_out_piece();
    void take_pieces(std::size_t most);
    void compress_pieces();

    output_compression how_;
    std::size_t piece_bytes_ = 0; // 0: one stream
    std::unique_ptr<stream> stream_;
    std::string filling_; // the plain bytes of the piece not yet handed out
    std::string ready_;   // compressed bytes for the caller
    const char* error_ = nullptr;
    bool any_piece_ = false;

    std::mutex lock_;
    std::condition_variable work_ready_; // for the compressing threads
    std::condition_variable piece_done_; // for the writing thread
    std::deque<std::unique_ptr<piece>> pieces_; // handed out, in order
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace qorvalen
