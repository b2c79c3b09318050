// The chunks as the joining thread takes them: one at a time, in order.
#pragma once

#include "parallel/chunk_pipeline.hpp"
#include "rows/data_rows.hpp"
#include "rows/findings.hpp"

#include <cstddef>

namespace qorvalen {

// The chunk the joining thread is at, whose slot it holds, and the slots it
// lets the chunks after it have, as the chunk source frees them: handed to
// the converting threads, or to the thread that fills them.
template <typename chunk_source>
class chunks_in_order {
public:
    // Lets the first chunks have every slot.
    chunks_in_order(const chunk_source& source, chunk_pipeline& pipeline, const progress_console& console)
        : source_(source), pipeline_(pipeline), console_(console)
    {
        source_.free_slots(pipeline_, pipeline_.slot_count());
    }
    chunks_in_order(const chunks_in_order&) = delete;
    chunks_in_order& operator=(const chunks_in_order&) = delete;

    // The index of the chunk the joining thread is at.
    std::size_t at() const noexcept { return k_; }
    // Waits until that chunk is converted, and returns it. The marks held
    // back show first when it is not: its input may be paused.
    chunk& wait()
    {
        if (!pipeline_.converted(k_))
            flush_held_marks(console_);
        return pipeline_.wait_until_converted(k_);
    }
    // Goes on to the next chunk, once the one it is at is converted, giving
    // that one's slot to the chunk slot_count() after it.
    void done()
    {
        pipeline_.wait_until_converted(k_);
        ++k_;
        source_.free_slots(pipeline_, k_ + pipeline_.slot_count());
    }

private:
    const chunk_source& source_;
    chunk_pipeline& pipeline_;
    const progress_console& console_;
    std::size_t k_ = 0;
};

} // namespace qorvalen
