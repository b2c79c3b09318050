#include "output/compressed_output.hpp"

#include "formats/ask_if_able.hpp"
#include "output/formats/writer_list.hpp"

#include <algorithm>
#include <utility>

namespace qorvalen {

namespace {

// The room one step of a library is given to write into.
constexpr std::size_t step_room = 256 * 1024;

// Starts a stream of the format at a level, on the library's threads given.
const char* open_stream(compressing_stream& stream, const output_compression& how)
{
    choose_format(stream, how.format.place());
    return ask_if_able(
        stream, [&how](has_encoder auto& writer) { return writer.open(how.level, how.threads); }, no_failure);
}

void end_stream(compressing_stream& stream)
{
    ask_if_able(stream, [](has_encoder auto& writer) { writer.end(); });
}

// Encodes the plain bytes onto the end of out; with last, to the end of the
// stream. Returns the library's words when it fails, or nullptr.
const char* encode(compressing_stream& stream, std::string_view plain, bool last, std::string& out)
{
    for (;;) {
        const std::size_t used = out.size();
        out.resize(used + step_room);
        const library_step done = ask_if_able(
            stream,
            [&](has_encoder auto& writer) {
                return writer.step(plain.data(), plain.size(), out.data() + used, step_room, last);
            },
            library_step{});
        out.resize(used + done.produced);
        plain.remove_prefix(done.consumed);
        if (done.error != nullptr)
            return done.error;
        // Done when all is taken and the library had no more to write than
        // the room it was given.
        if (last ? done.stream_ended : plain.empty() && done.produced < step_room)
            return nullptr;
    }
}

} // namespace

std::optional<compression> compression_named_by(std::string_view path) noexcept
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // A name that is the suffix alone (".gz", "sub/.gz") is a hidden file's,
    // with no plain name to tell of: it stays plain.
    const std::size_t separator = path.find_last_of("/\\");
    const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    for (std::size_t place = 0; place < compression_count; ++place) {
        const std::string_view suffix = all_writers[place].facts.suffix;
        if (name.size() <= suffix.size() + 1 || name[name.size() - suffix.size() - 1] != '.')
            continue;
        const std::string_view end = name.substr(name.size() - suffix.size());
        if (std::equal(end.begin(), end.end(), suffix.begin(), [&](char a, char b) { return lower(a) == b; }))
            return compression(place);
    }
    return std::nullopt;
}

const char* compression_name(compression format) noexcept
{
    return all_compressions[format.place()].facts.name;
}

const writer_facts& writer_facts_of(compression format) noexcept
{
    return all_writers[format.place()].facts;
}

bool can_encode(compression format) noexcept
{
    return all_writers[format.place()].in_this_build;
}

std::string encodable_formats()
{
    std::string names;
    for (std::size_t place = 0; place < compression_count; ++place)
        if (can_encode(compression(place)))
            names.append(names.empty() ? "" : ", ").append(compression_name(compression(place)));
    return names.empty() ? "none" : names;
}

struct compressed_output::piece {
    std::string plain;
    std::string compressed;
    bool taken = false; // by a compressing thread
    bool done = false;  // compressed is whole
    const char* error = nullptr;
};

struct compressed_output::stream {
    compressing_stream library;
};

compressed_output::compressed_output(const output_compression& how) : how_(how)
{
    piece_bytes_ = writer_facts_of(how.format).piece_bytes;
    if (piece_bytes_ == 0) {
        stream_ = std::make_unique<stream>();
        error_ = open_stream(stream_->library, how_);
        return;
    }
    threads_.reserve(static_cast<std::size_t>(how.threads));
    for (int thread = 0; thread < how.threads; ++thread)
        threads_.emplace_back([this] { compress_pieces(); });
}

compressed_output::~compressed_output()
{
    {
        const std::lock_guard held(lock_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    if (stream_)
        end_stream(stream_->library);
}

std::string_view compressed_output::compress(std::string_view plain)
{
    ready_.clear();
    if (error_ != nullptr)
        return {};
    if (stream_) {
        error_ = encode(stream_->library, plain, false, ready_);
        return ready_;
    }
    while (!plain.empty()) {
        const std::size_t part = std::min(plain.size(), piece_bytes_ - filling_.size());
        filling_.append(plain.substr(0, part));
        plain.remove_prefix(part);
        if (filling_.size() == piece_bytes_)
            hand_out_piece();
    }
    take_pieces(2 * threads_.size());
    return ready_;
}

std::string_view compressed_output::finish()
{
    ready_.clear();
    if (error_ != nullptr)
        return {};
    if (stream_) {
        error_ = encode(stream_->library, {}, true, ready_);
        return ready_;
    }
    // An empty output is one empty stream, which the format's tools read.
    if (!filling_.empty() || !any_piece_)
        hand_out_piece();
    take_pieces(0);
    return ready_;
}

// Hands the piece filled to the compressing threads. At most two pieces for
// each thread are held: past them the writing waits for the oldest.
void compressed_output::hand_out_piece()
{
    auto next = std::make_unique<piece>();
    next->plain = std::move(filling_);
    filling_ = std::string();
    any_piece_ = true;
    {
        const std::lock_guard held(lock_);
        pieces_.push_back(std::move(next));
    }
    work_ready_.notify_one();
    take_pieces(2 * threads_.size());
}

// Moves compressed pieces from the front, in order, to what is ready for
// the caller: while more than most are held, waiting for each, then those
// that are done.
void compressed_output::take_pieces(std::size_t most)
{
    std::unique_lock held(lock_);
    while (!pieces_.empty()) {
        if (pieces_.size() > most)
            piece_done_.wait(held, [this] { return pieces_.front()->done; });
        else if (!pieces_.front()->done)
            return;
        ready_.append(pieces_.front()->compressed);
        if (error_ == nullptr)
            error_ = pieces_.front()->error;
        pieces_.pop_front();
    }
}

// A compressing thread: takes the oldest piece that none has taken, makes
// it a stream of its own, until the output is destroyed.
void compressed_output::compress_pieces()
{
    for (;;) {
        piece* next = nullptr;
        {
            std::unique_lock held(lock_);
            const auto untaken = [this] {
                return std::find_if(pieces_.begin(), pieces_.end(), [](const auto& p) { return !p->taken; });
            };
            work_ready_.wait(held, [&] { return stopping_ || untaken() != pieces_.end(); });
            if (stopping_)
                return;
            next = untaken()->get();
            next->taken = true;
        }
        compressing_stream library;
        const output_compression one_thread{.format = how_.format, .level = how_.level, .threads = 1};
        const char* error = open_stream(library, one_thread);
        if (error == nullptr) {
            next->compressed.reserve(next->plain.size() / 2);
            error = encode(library, next->plain, true, next->compressed);
        }
        end_stream(library);
        {
            const std::lock_guard held(lock_);
            next->error = error;
            next->plain = std::string();
            next->done = true;
        }
        piece_done_.notify_all();
    }
}

} // namespace qorvalen
