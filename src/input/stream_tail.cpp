#include "input/stream_tail.hpp"

namespace qorvalen {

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
    const stream_tail_rules& rules = format_->tail;
    const verdict no_stream = rules.warns ? verdict::ignored : verdict::refused;
    if (held_.empty() && rules.zeros != zero_bytes::no_padding) {
        if (byte == '\0') {
            ++zeros_;
            return;
        }
        // gzip takes anything after its padding for trailing garbage.
        if (zeros_ > 0 && (rules.zeros == zero_bytes::padding_to_end || zeros_ % 4 != 0)) {
            verdict_ = no_stream;
            return;
        }
    }
    held_ += byte;
    bool begins_stream = false;
    for (const byte_mark& mark : rules.marks) {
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
    if (format_->tail.zeros == zero_bytes::padding_in_fours && zeros_ % 4 != 0)
        verdict_ = verdict::refused;
    return true;
}

std::string stream_tail::unit() const
{
    return std::string(format_->name) + " " + format_->tail.word;
}

std::string stream_tail::refusal() const
{
    const std::string what = "what follows the last " + unit() + " is ";
    const std::string tool = std::string("; ") + format_->name + " refuses it too";
    if (format_->tail.zeros == zero_bytes::padding_in_fours)
        return what + "neither another stream nor stream padding (zero bytes in fours)" + tool;
    return what + "no " + unit() + tool;
}

} // namespace qorvalen
