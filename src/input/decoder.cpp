#include "input/decoder.hpp"

#include "formats/ask_if_able.hpp"
#include "formats/format_list.hpp"
#include "input/stream_tail.hpp"

#include <cstdint>

namespace qorvalen {

namespace {

const compressed_format& facts_of(compression format) noexcept
{
    return all_compressions[format.place()].facts;
}

} // namespace

struct decoder::state {
    explicit state(compression format) noexcept : tail(facts_of(format)) { choose_format(library, format.place()); }

    compressed_stream library;
    stream_tail tail; // what follows the end of a stream
};

bool can_decode(compression format) noexcept
{
    return all_compressions[format.place()].in_this_build;
}

std::string decodable_formats()
{
    std::string names;
    for (const listed_compression& format : all_compressions)
        if (format.in_this_build)
            names.append(names.empty() ? "" : ", ").append(format.facts.name);
    return names.empty() ? "none" : names;
}

decoder::decoder(compression format) : format_(format), state_(std::make_unique<state>(format))
{
    if (const char* failure = ask_if_able(state_->library, [](has_library auto& f) { return f.open(); }, no_failure))
        error_ = failure;
}

decoder::~decoder()
{
    ask_if_able(state_->library, [](has_library auto& f) { f.end(); });
}

decode_step decoder::step(const char* in, std::size_t size, char* out, std::size_t room, bool last)
{
    decode_step done;
    if (!error_.empty()) {
        done.failed = true;
        return done;
    }
    if (passing_over_) {
        done.consumed = size;
        passed_over_ += static_cast<std::int64_t>(size);
        passed_over_to_end_ = last && size == 0;
    } else {
        done = at_stream_end_ ? after_stream(in, size, out, room, last) : decode(in, size, out, room, last);
    }
    done.failed = !error_.empty();
    return done;
}

std::optional<passed_over_bytes> decoder::bytes_passed_over() const
{
    if (!passing_over_)
        return std::nullopt;
    return passed_over_bytes{.count = passed_over_,
                             .to_the_end = passed_over_to_end_,
                             .after = state_->tail.unit(),
                             .format = facts_of(format_).name};
}

// Takes the bytes after the end of a stream until they tell what they are:
// the mark of another stream, which goes to the library once it is whole,
// padding, or bytes to pass over or to refuse.
decode_step decoder::after_stream(const char* in, std::size_t size, char* out, std::size_t room, bool last)
{
    stream_tail& tail = state_->tail;
    decode_step done;
    if (size == 0) {
        if (last && !tail.end_of_input())
            at_stream_end_ = false; // the mark of a stream, cut off
        else if (tail.what() == stream_tail::verdict::refused)
            error_ = tail.refusal();
        return done;
    }
    done.consumed = tail.take(in, size);
    switch (tail.what()) {
    case stream_tail::verdict::open:
        break;
    case stream_tail::verdict::next_stream: {
        start_next_stream();
        // A mark is the first bytes of a header, which the library takes
        // whole, writing nothing yet.
        const std::string_view mark = tail.next_stream_start();
        done.produced = decode(mark.data(), mark.size(), out, room, false).produced;
        break;
    }
    case stream_tail::verdict::ignored:
        passing_over_ = true;
        passed_over_ = tail.bytes_taken() + static_cast<std::int64_t>(size - done.consumed);
        done.consumed = size;
        break;
    case stream_tail::verdict::refused:
        error_ = tail.refusal();
        break;
    }
    return done;
}

void decoder::start_next_stream()
{
    at_stream_end_ = false;
    if (const char* failure = ask_if_able(state_->library, [](has_library auto& f) { return f.next_stream(); }, no_failure))
        error_ = failure;
}

// Decodes within a stream, through the format's library.
decode_step decoder::decode(const char* in, std::size_t size, char* out, std::size_t room, bool last)
{
    if (!error_.empty())
        return {};
    const library_step done = ask_if_able(
        state_->library, [&](has_library auto& f) { return f.step(in, size, out, room, last); }, library_step{});
    if (done.error != nullptr) {
        error_ = done.error;
    } else if (done.stream_ended) {
        at_stream_end_ = true;
        state_->tail.restart();
    }
    return {done.consumed, done.produced};
}

} // namespace qorvalen
