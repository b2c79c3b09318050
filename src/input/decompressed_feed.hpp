// A compressed file decompressed in a thread of its own, beside the reader.
#pragma once

#include "input/decoder.hpp"
#include "input/feed_read.hpp"
#include "input/file_feed.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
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

    feed_read read(char* bytes, std::size_t size);
    bool wait_until_ready(int milliseconds) const;
    // The failure that ended reading, once read gave it (can_fail): in the
    // system's words where reading the compressed bytes failed, else in the
    // library's or the tool's own.
    const std::optional<platform::failure>& failure() const noexcept { return failed_; }
    // Waits until read would not wait, or until the decompressing thread
    // waits for compressed bytes to come; tells whether read would not wait
    // (checked_at_its_end).
    bool ready_without_waiting_for_input() const;
    // Once read came to the end: the bytes after the last stream that were
    // not read (decoder::bytes_passed_over), or none (checked_at_its_end).
    std::optional<passed_over_bytes> bytes_passed_over() const;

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
    std::optional<platform::failure> failure_;
    std::optional<passed_over_bytes> passed_over_;

    // The reader's own.
    std::vector<char> current_; // the block being read
    std::size_t taken_ = 0;
    bool ended_ = false;
    std::optional<platform::failure> failed_;
    std::thread thread_;
};

} // namespace qorvalen
