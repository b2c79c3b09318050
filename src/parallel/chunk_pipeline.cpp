#include "parallel/chunk_pipeline.hpp"

namespace qorvalen {

chunk_pipeline::chunk_pipeline(std::size_t slot_count)
{
    for (std::size_t slot = 0; slot < slot_count; ++slot)
        slots_.push_back(std::make_unique<chunk>());
}

std::size_t chunk_pipeline::free_slots_until(std::size_t until)
{
    std::size_t first = 0;
    {
        std::lock_guard<std::mutex> held(lock_);
        first = free_until_;
        free_until_ = until;
    }
    slot_freed_.notify_one();
    return first;
}

bool chunk_pipeline::wait_for_free_slot(std::size_t k)
{
    std::unique_lock<std::mutex> held(lock_);
    slot_freed_.wait(held, [&] { return closed_ || k < free_until_; });
    return !closed_;
}

void chunk_pipeline::hand(chunk& current, std::size_t k)
{
    {
        std::lock_guard<std::mutex> held(lock_);
        current.index = k;
        current.converted = false;
        handed_.push_back(&current);
    }
    chunk_handed_.notify_one();
}

chunk* chunk_pipeline::wait_for_handed_chunk()
{
    std::unique_lock<std::mutex> held(lock_);
    chunk_handed_.wait(held, [&] { return closed_ || !handed_.empty(); });
    if (closed_)
        return nullptr;
    chunk* const current = handed_.front();
    handed_.pop_front();
    return current;
}

void chunk_pipeline::mark_converted(chunk& current)
{
    {
        std::lock_guard<std::mutex> held(lock_);
        current.converted = true;
    }
    chunk_converted_.notify_all();
}

bool chunk_pipeline::converted(std::size_t k)
{
    std::lock_guard<std::mutex> held(lock_);
    return is_converted(slot_of(k), k);
}

chunk& chunk_pipeline::wait_until_converted(std::size_t k)
{
    chunk& current = slot_of(k);
    std::unique_lock<std::mutex> held(lock_);
    chunk_converted_.wait(held, [&] { return is_converted(current, k); });
    return current;
}

bool chunk_pipeline::closed()
{
    std::lock_guard<std::mutex> held(lock_);
    return closed_;
}

void chunk_pipeline::close()
{
    {
        std::lock_guard<std::mutex> held(lock_);
        closed_ = true;
        handed_.clear();
    }
    chunk_handed_.notify_all();
    slot_freed_.notify_all();
}

} // namespace qorvalen
