// streams/: the table files as byte streams.
// A compressed file decompressed in a thread of its own, beside the reader.
#pragma once

#include "streams/decoder.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorvalen {

class byte_source;

// Reads compressed bytes from a source and decompresses them in a thread of
// its own, at most a few blocks ahead of the reader, so that memory stays
// bounded: those blocks, and the window the format needs.
class decompressed_stream {
public:
    // Needs can_decode(format).
    decompressed_stream(std::unique_ptr<byte_source> compressed, compression format, std::size_t block_size);
    ~decompressed_stream();
    decompressed_stream(const decompressed_stream&) = delete;
    decompressed_stream& operator=(const decompressed_stream&) = delete;

    // Reads up to size decompressed bytes, waiting until there are some.
    // Returns the count; 0 at the end, or when reading or decompressing
    // failed.
    std::size_t read(char* bytes, std::size_t size);
    // Waits up to the milliseconds given until read would not wait: bytes
    // are decompressed, or the stream ended. Tells whether it would not.
    bool wait_until_ready(int milliseconds) const;
    // Waits until read would not wait, or until the decompressing thread
    // waits for compressed bytes to come; tells whether read would not wait.
    bool wait_unless_awaiting_input() const;
    // After read returned 0: why it failed, in the library's or the system's
    // words; empty when the stream ended well.
    std::string failure() const;
    // After read returned 0: a warning that names the bytes after the last
    // stream that were not read (decoder::bytes_passed_over), or empty.
    std::string bytes_passed_over() const;

private:
    static constexpr std::size_t blocks_ahead = 4;

    void decompress();
    bool await_input();
    bool hand_on(std::vector<char>& block);

    std::unique_ptr<byte_source> compressed_;
    decoder decoder_;
    std::size_t block_size_;

    mutable std::mutex lock_;
    mutable std::condition_variable filled_; // for the reader
    std::condition_variable emptied_; // for the decompressing thread
    std::deque<std::vector<char>> ready_;
    bool finished_ = false; // no block will follow those ready
    bool stopping_ = false; // the reader is gone
    bool awaiting_input_ = false; // the decompressing thread waits for compressed bytes to come
    std::string failure_;
    std::string passed_over_;

    std::vector<char> current_; // the block being read, the reader's own
    std::size_t taken_ = 0;
    std::thread thread_;
};

} // namespace qorvalen
