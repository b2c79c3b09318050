#include "input/decompressed_feed.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>

namespace qorvalen {

decompressed_feed::decompressed_feed(file_feed compressed, compression format, std::size_t block_size)
    : compressed_(std::move(compressed)), decoder_(format), block_size_(std::max<std::size_t>(block_size, 1)),
      thread_(&decompressed_feed::decompress, this)
{
}

decompressed_feed::~decompressed_feed()
{
    {
        std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
    }
    emptied_.notify_all();
    thread_.join();
}

// Waits until the compressed bytes can be read without waiting, a tenth of
// a second at a time, so that a reader that goes is not held until the
// writer of a pipe sends more or closes it; the reader knows meanwhile that
// no block comes before more input does. Returns false when the reader is
// gone.
bool decompressed_feed::await_input()
{
    if (compressed_.wait_until_ready(0))
        return true;
    {
        std::lock_guard<std::mutex> held(lock_);
        awaiting_input_ = true;
    }
    filled_.notify_all();
    while (!compressed_.wait_until_ready(input_wait_milliseconds)) {
        std::lock_guard<std::mutex> held(lock_);
        if (stopping_)
            return false;
    }
    std::lock_guard<std::mutex> held(lock_);
    awaiting_input_ = false;
    return !stopping_;
}

// Puts a block of decompressed bytes in line for the reader, waiting while
// enough are. Returns false when the reader is gone.
bool decompressed_feed::queue_for_reader(std::vector<char>& block)
{
    std::unique_lock<std::mutex> held(lock_);
    emptied_.wait(held, [&] { return stopping_ || ready_.size() < blocks_ahead; });
    if (stopping_)
        return false;
    ready_.push_back(std::move(block));
    block.clear();
    held.unlock();
    filled_.notify_one();
    return true;
}

// The decompressing thread: compressed blocks in, decompressed blocks out,
// until the compressed bytes end, a failure, or the reader goes.
void decompressed_feed::decompress()
{
    platform::leave_ending_signals_to_the_main_thread();
    const bool from_file = platform::status_of(compressed_.descriptor()).kind == platform::file_kind::regular;
    std::vector<char> in(block_size_);
    std::size_t in_start = 0;
    std::size_t in_end = 0;
    bool last = false; // the compressed bytes have ended
    bool drained = true; // the decoder holds back no output: its last step left room in its block
    std::optional<platform::failure> failure;
    std::vector<char> out;
    for (;;) {
        // Output the decoder holds back is handed on before more compressed
        // bytes are awaited, which may be long in coming.
        if (in_start == in_end && !last && drained) {
            // Bytes after the last stream are counted to the end of a file,
            // but a pipe is not waited on only to count them.
            if (decoder_.passes_over_the_rest() && !from_file)
                break;
            if (!await_input())
                return;
            in_start = 0;
            const feed_read got = compressed_.read(in.data(), in.size());
            if (!got) {
                failure = got.failed();
                break;
            }
            in_end = *got;
            last = in_end == 0;
        }
        out.resize(block_size_);
        const decode_step step =
            decoder_.step(in.data() + in_start, in_end - in_start, out.data(), out.size(), last);
        in_start += step.consumed;
        drained = step.produced < out.size();
        out.resize(step.produced);
        if (step.failed) {
            failure = platform::failure{"read", {}, 0, decoder_.error()};
            break;
        }
        if (!out.empty() && !queue_for_reader(out))
            return;
        if (last && step.consumed == 0 && step.produced == 0) {
            if (!decoder_.at_stream_end())
                failure = platform::failure{"read", {}, 0,
                                            "the compressed data ends before its stream does: the file is cut off"};
            break;
        }
    }
    {
        std::lock_guard<std::mutex> held(lock_);
        finished_ = true;
        failure_ = failure;
        passed_over_ = decoder_.bytes_passed_over();
    }
    filled_.notify_all();
}

feed_read decompressed_feed::read(char* bytes, std::size_t size)
{
    if (taken_ == current_.size()) {
        std::unique_lock<std::mutex> held(lock_);
        filled_.wait(held, [&] { return finished_ || !ready_.empty(); });
        if (ready_.empty()) {
            ended_ = ended_ || size > 0;
            if (!failure_ || failed_)
                return std::size_t{0};
            failed_ = failure_;
            return *failed_;
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        taken_ = 0;
        held.unlock();
        emptied_.notify_one();
    }
    const std::size_t count = std::min(size, current_.size() - taken_);
    std::memcpy(bytes, current_.data() + taken_, count);
    taken_ += count;
    return count;
}

bool decompressed_feed::wait_until_ready(int milliseconds) const
{
    if (ended_ || taken_ < current_.size())
        return true;
    std::unique_lock<std::mutex> held(lock_);
    return filled_.wait_for(held, std::chrono::milliseconds(milliseconds), [&] { return finished_ || !ready_.empty(); });
}

bool decompressed_feed::ready_without_waiting_for_input() const
{
    if (taken_ < current_.size())
        return true;
    std::unique_lock<std::mutex> held(lock_);
    filled_.wait(held, [&] { return finished_ || !ready_.empty() || awaiting_input_; });
    return finished_ || !ready_.empty();
}

std::optional<passed_over_bytes> decompressed_feed::bytes_passed_over() const
{
    if (!ended_)
        return std::nullopt;
    std::lock_guard<std::mutex> held(lock_);
    return passed_over_;
}

} // namespace qorvalen
