// streams/: the table files as byte streams.
// Where the input's bytes come from, before any translation.
#pragma once

#include "streams/decoder.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace qorvalen {

// Reads the bytes of an open descriptor: front to back from where it stands
// (a pipe, a terminal or a file), or, for a regular file, at offsets from a
// given one on, which any number of threads may do on one descriptor.
//
// A source read at offsets may end at a cut: right after the first line feed
// at or after a given offset. Moving the cut on lets reading go on from
// there, so a reader can take a file's stretches one after the other.
//
// A source may also give characters held in memory, translated already: a
// piece of an input read once, whose pieces a reader can take one after the
// other as it does a file's stretches.
class decompressed_stream;

// How long a thread waits for input at a time before it looks whether its
// reader still wants it: a pipe whose writer sends nothing then keeps
// nobody waiting.
constexpr int input_wait_milliseconds = 100;

class byte_source {
public:
    static constexpr std::int64_t no_cut = std::numeric_limits<std::int64_t>::max();

    byte_source();
    ~byte_source();
    byte_source(byte_source&&) noexcept;
    byte_source& operator=(byte_source&&) noexcept;
    // Reads the descriptor front to back.
    explicit byte_source(int descriptor) noexcept;
    // Reads the descriptor's file at offsets, from offset on, up to and
    // including the first line feed at or after cut_after.
    byte_source(int descriptor, std::int64_t offset, std::int64_t cut_after) noexcept;
    // Gives the characters of text, which must outlive the reading, the
    // first of them at offset; at their end the source is at its cut when
    // more follow, else at its end.
    byte_source(std::string_view text, std::int64_t offset, bool more_follow) noexcept;

    // Returns up to count of the first bytes, before any is read: a source
    // read front to back keeps them to give them again.
    std::string_view first_bytes(std::size_t count);
    // From here on gives the bytes decompressed, reading the compressed ones
    // in blocks of block_size in a thread of its own. Needs
    // can_decode(format), and nothing read yet but first_bytes().
    void decompress(compression format, std::size_t block_size);
    // Tells whether the bytes are decompressed.
    bool decompresses() const noexcept { return decompressed_ != nullptr; }
    // Tells whether the source gives characters translated already.
    bool translated() const noexcept { return in_memory_; }

    // Reads up to size bytes into bytes, waiting only until there are some.
    // Returns the count; 0 at the end of the file, at the cut, or when
    // reading failed.
    std::size_t read(char* bytes, std::size_t size);
    // Waits up to the milliseconds given (0: not at all) until read would
    // not wait for the bytes to come; tells whether it would not.
    bool wait_until_ready(int milliseconds) const;
    // Tells whether read would not wait for bytes to come into the process,
    // as wait_until_ready(0) does; a decompressed source first waits while
    // its thread decompresses the bytes that have come.
    bool ready_without_waiting_for_input() const;
    // Tells whether reading stopped at the cut rather than the file's end.
    bool at_cut() const noexcept { return at_cut_; }
    // Tells whether a read failed, and why: the system's error number, and
    // the system's or the decompressing library's words.
    bool failed() const noexcept { return error_ != 0; }
    int error() const noexcept { return error_; }
    std::string error_text() const;
    // Once read came to the end: a warning that names the bytes after the
    // last compressed stream that were not read; else, or when there are
    // none, empty.
    std::string bytes_passed_over() const;
    // The offset of the next byte, for a source read at offsets.
    std::int64_t offset() const noexcept { return offset_; }
    // Lets reading go on, once it stopped at the cut, up to the first line
    // feed at or after cut_after, which is not before offset().
    void move_cut(std::int64_t cut_after) noexcept
    {
        cut_after_ = cut_after;
        at_cut_ = false;
    }
    // Lets a source of characters in memory, at its cut, go on with the
    // characters that follow them, as the constructor takes them.
    void go_on_with(std::string_view text, bool more_follow) noexcept
    {
        text_ = text.data();
        text_end_ = text.data() + text.size();
        more_follow_ = more_follow;
        at_cut_ = false;
    }

    int descriptor() const noexcept { return descriptor_; }

private:
    int descriptor_ = -1;
    bool at_offsets_ = false;
    std::int64_t offset_ = 0;
    std::int64_t cut_after_ = no_cut;
    bool at_cut_ = false;
    bool ended_ = false;
    int error_ = 0;
    bool in_memory_ = false;
    const char* text_ = nullptr; // the characters in memory not given yet
    const char* text_end_ = nullptr;
    bool more_follow_ = false;
    std::string first_;       // the first bytes, kept to give them again
    std::size_t first_given_ = 0;
    std::unique_ptr<decompressed_stream> decompressed_;
};

} // namespace qorvalen
