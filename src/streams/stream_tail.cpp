#include "streams/stream_tail.hpp"

namespace qorvalen {

namespace {

// The mark a stream begins with: at each place a byte from lowest to
// highest.
struct stream_mark {
    std::string_view lowest;
    std::string_view highest;

    bool begins_with(std::string_view bytes) const noexcept
    {
        if (bytes.size() > lowest.size())
            return false;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte < static_cast<unsigned char>(lowest[at]) || byte > static_cast<unsigned char>(highest[at]))
                return false;
        }
        return true;
    }
};

// What zero bytes right after a stream are to the format's tool.
enum class zero_bytes {
    no_padding,       // bytes like any other
    padding,          // passed over to the end of the input (gzip)
    padding_in_fours  // passed over in fours, before a stream or the end (xz)
};

struct tail_rules {
    const char* word; // what one stream is called
    stream_mark marks[2]; // an empty one marks nothing
    zero_bytes zeros;
    bool warns; // the tool gives the data before bytes that begin no stream
};

using namespace std::string_view_literals;

const tail_rules& rules_of(compression format) noexcept
{
    static const tail_rules gzip{"member", {{"\x1f\x8b"sv, "\x1f\x8b"sv}, {}}, zero_bytes::padding, true};
    // "BZh" and the block size, 1 to 9.
    static const tail_rules bzip2{"stream", {{"BZh1"sv, "BZh9"sv}, {}}, zero_bytes::no_padding, true};
    static const tail_rules xz{"stream", {{"\xfd" "7zXZ\0"sv, "\xfd" "7zXZ\0"sv}, {}}, zero_bytes::padding_in_fours, false};
    // A frame, or a skippable frame (its first byte 0x50 to 0x5F).
    static const tail_rules zstd{"frame", {{"\x28\xb5\x2f\xfd"sv, "\x28\xb5\x2f\xfd"sv},
                                           {"\x50\x2a\x4d\x18"sv, "\x5f\x2a\x4d\x18"sv}},
                                 zero_bytes::no_padding, false};
    switch (format) {
    case compression::gzip:
        return gzip;
    case compression::bzip2:
        return bzip2;
    case compression::xz:
        return xz;
    case compression::zstd:
        break;
    }
    return zstd;
}

} // namespace

void stream_tail::restart() noexcept
{
    verdict_ = verdict::open;
    held_.clear();
    zeros_ = 0;
    taken_ = 0;
}

std::size_t stream_tail::take(const char* bytes, std::size_t size)
{
    std::size_t taken = 0;
    while (taken < size && verdict_ == verdict::open)
        look_at(bytes[taken++]);
    taken_ += static_cast<std::int64_t>(taken);
    return taken;
}

void stream_tail::look_at(char byte)
{
    const tail_rules& rules = rules_of(format_);
    const verdict no_stream = rules.warns ? verdict::ignored : verdict::refused;
    if (held_.empty() && rules.zeros != zero_bytes::no_padding) {
        if (byte == '\0') {
            ++zeros_;
            return;
        }
        // gzip takes anything after its padding for trailing garbage.
        if (zeros_ > 0 && (rules.zeros == zero_bytes::padding || zeros_ % 4 != 0)) {
            verdict_ = no_stream;
            return;
        }
    }
    held_ += byte;
    bool begins_stream = false;
    for (const stream_mark& mark : rules.marks) {
        if (!mark.begins_with(held_))
            continue;
        begins_stream = true;
        if (held_.size() == mark.lowest.size())
            verdict_ = verdict::next_stream;
    }
    if (!begins_stream)
        verdict_ = no_stream;
}

bool stream_tail::end_of_input() noexcept
{
    if (verdict_ != verdict::open)
        return true;
    if (!held_.empty())
        return false;
    if (rules_of(format_).zeros == zero_bytes::padding_in_fours && zeros_ % 4 != 0)
        verdict_ = verdict::refused;
    return true;
}

std::string stream_tail::unit() const
{
    return std::string(format_name(format_)) + " " + rules_of(format_).word;
}

std::string stream_tail::refusal() const
{
    const std::string what = "what follows the last " + unit() + " is ";
    const std::string tool = std::string("; ") + format_name(format_) + " refuses it too";
    if (rules_of(format_).zeros == zero_bytes::padding_in_fours)
        return what + "neither another stream nor stream padding (zero bytes in fours)" + tool;
    return what + "no " + unit() + tool;
}

} // namespace qorvalen
