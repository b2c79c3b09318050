// The input of a run: a file named or standard input, decompressed or not.
// It is read front to back, and decompressed when it is compressed.
#pragma once

#include "input/decoder.hpp"
#include "input/feed.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvalen {

class input_file {
public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    // Opens the file for reading. Returns the failure to open it, as the
    // system gave it, when it cannot be opened or is a directory.
    std::optional<platform::failure> open(const std::string& path);
    // Reads standard input, which is left open at the end.
    void open_standard_input();
    // Closes the file, unless it is standard input.
    void close();

    // The feed of its bytes, for a text_input to read.
    feed& source() noexcept { return feed_; }
    // The descriptor read, and the size of its file when it was opened by
    // name and is a regular one, or -1.
    int descriptor() const noexcept { return descriptor_; }
    std::int64_t regular_file_size() const noexcept;
    // Tells whether the input is typed at a terminal.
    bool reads_terminal() const noexcept;

    // Returns up to count of the file's first bytes as they are, before
    // anything is read: a compressed file is told by them.
    std::string_view first_bytes(std::size_t count);
    // From here on gives the file decompressed, the decompression running in
    // a thread of its own, reading block_size bytes at a time. Needs
    // can_decode(format) and nothing read yet but first_bytes().
    void decompress(compression format, std::size_t block_size);

    // The failure that ended reading the file, if one did: in the system's
    // or the decompressing library's words.
    std::optional<platform::failure> read_failure() const { return read_failure_of(feed_); }
    // Tells whether a regular file, named or on standard input, changed
    // since it was opened: its size or the time of its last write is no
    // longer the same, or it lost bytes shown in memory. What was read of
    // it may then be no one version of the table.
    bool changed() const noexcept;
    // Once the input ended: the bytes after the last compressed stream that
    // were not read, or none.
    std::optional<passed_over_bytes> bytes_passed_over() const;

private:
    feed feed_;
    int descriptor_ = -1;
    bool owns_file_ = false;
    bool decompresses_ = false;
    platform::file_status opened_; // the file's status when it was opened
};

} // namespace qorvalen
