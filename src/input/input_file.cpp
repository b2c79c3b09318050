#include "input/input_file.hpp"

#include "platform/platform.hpp"

#include <utility>

namespace qorvalen {

input_file::~input_file()
{
    close();
}

std::optional<platform::failure> input_file::open(const std::string& path)
{
    const platform::result<int> file = platform::open_for_reading(path);
    if (!file)
        return file.failed();
    descriptor_ = *file;
    opened_ = platform::status_of(descriptor_);
    feed_.emplace<file_feed>(descriptor_, opened_.kind == platform::file_kind::regular);
    owns_file_ = true;
    platform::widen_pipe(descriptor_);
    return std::nullopt;
}

void input_file::open_standard_input()
{
    descriptor_ = platform::standard_input();
    feed_.emplace<file_feed>(descriptor_);
    opened_ = platform::status_of(descriptor_);
    platform::widen_pipe(descriptor_);
}

void input_file::close()
{
    // The feed goes first: a thread decompressing the file stops reading it
    // before its descriptor is closed and its number given out again.
    feed_.emplace<file_feed>();
    if (owns_file_ && descriptor_ >= 0)
        platform::close(descriptor_);
    descriptor_ = -1;
    owns_file_ = false;
    decompresses_ = false;
    opened_ = {};
}

std::string_view input_file::first_bytes(std::size_t count)
{
    return ask_if_able(feed_, [count](keeps_first_bytes auto& bytes) { return bytes.first_bytes(count); },
                       std::string_view());
}

void input_file::decompress(compression format, std::size_t block_size)
{
    // The file feed, which has given only its first bytes, is handed to the
    // decompressing one whole.
    std::optional<file_feed> compressed;
    ask_if_able(
        feed_,
        [&compressed](keeps_first_bytes auto& bytes) {
            compressed.emplace(std::move(bytes));
            return true;
        },
        false);
    feed_.emplace<decompressed_feed>(std::move(*compressed), format, block_size);
    decompresses_ = true;
}

std::int64_t input_file::regular_file_size() const noexcept
{
    if (!owns_file_ || decompresses_)
        return -1;
    const platform::file_status status = platform::status_of(descriptor_);
    return status.kind == platform::file_kind::regular ? status.size : -1;
}

bool input_file::changed() const noexcept
{
    if (opened_.kind != platform::file_kind::regular)
        return false;
    const bool lost_shown_bytes =
        ask_if_able(feed_, [](const shown_in_memory auto& bytes) { return bytes.lost_shown_bytes(); }, false);
    const platform::file_status now = platform::status_of(descriptor_);
    return lost_shown_bytes || now.size != opened_.size || now.modified != opened_.modified;
}

std::optional<passed_over_bytes> input_file::bytes_passed_over() const
{
    return ask_if_able<std::optional<passed_over_bytes>>(
        feed_, [](const checked_at_its_end auto& bytes) { return bytes.bytes_passed_over(); }, std::nullopt);
}

bool input_file::reads_terminal() const noexcept
{
    return !decompresses_ && platform::is_terminal(descriptor_);
}

} // namespace qorvalen
