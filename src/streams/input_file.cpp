/*
 * Keeps the input's descriptor inside feed_, a file_feed until decompress() wraps it in a
 * decompressed_feed, and asks whichever is held for the descriptor and errors. owns_file_ marks a
 * file opened by name, the one kind close() closes, and opened_size_ is the baseline for noticing
 * a file cut short.
 */
#include "streams/input_file.hpp"

#include "platform/platform.hpp"

#include <cerrno>

namespace qorvalen {

input_file::~input_file()
{
    close();
}

bool input_file::open(const std::string& path)
{
    const int file = platform::open_for_reading(path);
    if (file < 0)
        return false;
    const platform::file_status status = platform::status_of(file);
    const bool regular = status.kind == platform::file_kind::regular;
    feed_.emplace<file_feed>(file, regular);
    owns_file_ = true;
    // -1 switches off the cut-short test in read_error(), since no size is below it.
    opened_size_ = regular ? status.size : -1;
    platform::widen_pipe(file);
    return true;
}

void input_file::open_standard_input()
{
    feed_.emplace<file_feed>(platform::standard_input());
    platform::widen_pipe(platform::standard_input());
}

void input_file::close()
{
    // The feed goes first: a thread decompressing the file stops reading it
    // before its descriptor is closed and its number given out again.
    const int file = descriptor();
    feed_.emplace<file_feed>();
    if (owns_file_ && file >= 0)
        platform::close(file);
    owns_file_ = false;
    opened_size_ = -1;
}

void input_file::decompress(compression format, std::size_t block_size)
{
    // Moved out first, because emplace destroys the feed held before it builds the new one.
    file_feed compressed = std::move(std::get<file_feed>(feed_));
    feed_.emplace<decompressed_feed>(std::move(compressed), format, block_size);
}

std::int64_t input_file::regular_file_size() const noexcept
{
    if (!owns_file_ || decompresses())
        return -1;
    const platform::file_status status = platform::status_of(descriptor());
    return status.kind == platform::file_kind::regular ? status.size : -1;
}

int input_file::read_error() const noexcept
{
    // The feed's own error goes before the size test.
    if (const int error = read_error_of(feed_); error != 0)
        return error;
    const std::int64_t size = regular_file_size();
    // Opened at 1000 bytes and now 600 gives EIO; grown to 1200 gives 0.
    return size >= 0 && size < opened_size_ ? EIO : 0;
}

std::string input_file::read_error_text() const
{
    return read_error_of(feed_) != 0 ? read_error_text_of(feed_) : descriptor_reads::error_text(read_error());
}

bool input_file::reads_terminal() const noexcept
{
    return !decompresses() && platform::is_terminal(descriptor());
}

} // namespace qorvalen
