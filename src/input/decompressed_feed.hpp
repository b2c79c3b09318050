// A compressed file decompressed in a thread of its own, beside the reader.
#pragma once

#include "input/decoder.hpp"
#include "input/file_feed.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorvalen {

// Reads compressed bytes from a file feed and decompresses them in a thread
// of its own, at most a few blocks ahead of the reader, so that memory stays
// bounded: those blocks, and the window the format needs.
class decompressed_feed {
public:
    static constexpr bool translated = false;

    // Needs can_decode(format).
    decompressed_feed(file_feed compressed, compression format, std::size_t block_size);
    ~decompressed_feed();
    decompressed_feed(const decompressed_feed&) = delete;
    decompressed_feed& operator=(const decompressed_feed&) = delete;

    std::size_t read(char* bytes, std::size_t size);
    bool wait_until_ready(int milliseconds) const;
    // Waits until read would not wait, or until the decompressing thread
    // waits for compressed bytes to come; tells whether read would not wait.
    bool ready_without_waiting_for_input() const;
    bool at_cut() const noexcept { return false; }
    // A failure of reading is EIO; error_text() says it in the library's or
    // the system's words.
    int error() const noexcept { return error_; }
    std::string error_text() const;
    // Once read came to the end: a warning that names the bytes after the
    // last stream that were not read (decoder::bytes_passed_over), or empty.
    std::string bytes_passed_over() const;
    // The compressed file's.
    int descriptor() const noexcept { return compressed_.descriptor(); }

private:
    static constexpr std::size_t blocks_ahead = 4;

    void decompress();
    bool await_input();
    bool queue_for_reader(std::vector<char>& block);

    file_feed compressed_;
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

    // The reader's own.
    std::vector<char> current_; // the block being read
    std::size_t taken_ = 0;
    bool ended_ = false;
    int error_ = 0;
    std::thread thread_;
};

} // namespace qorvalen
