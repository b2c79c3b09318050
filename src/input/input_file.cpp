#include "input/input_file.hpp"

#include "platform/platform.hpp"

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
    opened_ = platform::status_of(file);
    feed_.emplace<file_feed>(file, opened_.kind == platform::file_kind::regular);
    owns_file_ = true;
    platform::widen_pipe(file);
    return true;
}

void input_file::open_standard_input()
{
    feed_.emplace<file_feed>(platform::standard_input());
    opened_ = platform::status_of(platform::standard_input());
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
    opened_ = {};
}

void input_file::decompress(compression format, std::size_t block_size)
{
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

bool input_file::changed() const noexcept
{
    if (opened_.kind != platform::file_kind::regular)
        return false;
    const bool lost_shown_bytes = std::visit(
        [](const auto& bytes) {
            if constexpr (requires { bytes.lost_shown_bytes(); })
                return bytes.lost_shown_bytes();
            return false;
        },
        feed_);
    const platform::file_status now = platform::status_of(descriptor());
    return lost_shown_bytes || now.size != opened_.size || now.modified != opened_.modified;
}

bool input_file::reads_terminal() const noexcept
{
    return !decompresses() && platform::is_terminal(descriptor());
}

} // namespace qorvalen
