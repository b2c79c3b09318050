// The joining thread's own reader, over the chunks or the input past them.
#pragma once

#include "input/text_input.hpp"
#include "parallel/chunks_in_order.hpp"

#include <cstdint>
#include <optional>

namespace qorvalen {

// Reads the chunks of chunk_source as one input, from where it is opened,
// going on past each chunk's cut into the next; or reads the rest of the
// input itself, where the chunks read into memory ended before it did.
template <typename chunk_source>
class joining_reader {
public:
    // Opens the reader at offset, where chunk chunks.at() (or a later one)
    // has a line begin, that line counted as line.
    void open(const chunk_source& source, std::int64_t offset, std::int64_t line)
    {
        text_input& own = own_.emplace();
        source.open_reader(part_, offset);
        own.open(part_->any(), source.block_size(), line);
        reader_ = &own;
    }
    // Lets the reader, at a cut, go on to the end of the chunk it then
    // stands in, chunks.at(). Returns false when the rest of the input is
    // to be read from there.
    bool enter_next_chunk(const chunk_source& source, chunks_in_order<chunk_source>& chunks)
    {
        if (!source.go_on_past_cut(*part_, chunks))
            return false;
        reader_->chars().resume();
        chunk_start_ = reader_->chars().chars_taken();
        chunk_first_line_ = reader_->line_number();
        return true;
    }
    // Reads the rest of the input from in itself.
    void read_rest(text_input& in) noexcept { reader_ = &in; }

    text_input& in() noexcept { return *reader_; }
    // The characters read of the chunk the reader stands in.
    std::int64_t read_into_chunk() const noexcept { return reader_->chars().chars_taken() - chunk_start_; }
    // The line on which that chunk begins.
    std::int64_t chunk_first_line() const noexcept { return chunk_first_line_; }

private:
    std::optional<typename chunk_source::part> part_;
    std::optional<text_input> own_;
    text_input* reader_ = nullptr;
    std::int64_t chunk_start_ = 0;      // the reader's characters before the chunk it stands in
    std::int64_t chunk_first_line_ = 0; // the line that chunk begins on
};

} // namespace qorvalen
