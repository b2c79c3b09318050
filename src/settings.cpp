#include "settings.hpp"

#include "console_text.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qorvalen {

namespace {

// The most threads the data pass uses by default: past 8 the one thread
// that joins the chunks and writes them out is the wall, and on tables of
// short fields more threads only fight for it (bench/README.md).
constexpr int max_default_threads = 8;

// Returns a setting from the environment as a whole number from 1 to most,
// or 0 when it is not set. Warns of a value that is no positive whole
// number, and gives 0; and of one above most, and gives most.
long long bounded_setting(const char* name, long long most)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0) {
        std::fprintf(stderr, "qorvalen: warning: %s=%s is not a positive whole number; it was ignored\n", name,
                     printable(text).c_str());
        return 0;
    }
    // A number past what strtoll holds reads as its largest, with ERANGE.
    if (value > most || errno == ERANGE) {
        std::fprintf(stderr, "qorvalen: warning: %s=%s is above its maximum, %lld, which was used instead\n", name,
                     printable(text).c_str(), most);
        return most;
    }
    return value;
}

} // namespace

run_settings read_settings()
{
    run_settings settings;
    const long long threads = bounded_setting("QORVALEN_THREADS", max_threads);
    // By default every processor this process may use, up to where the
    // threads stop gaining. Not fewer on a busy machine: the scheduler shares
    // a contended machine by runnable threads, so fewer threads only give
    // the other work a larger share (bench/README.md).
    const int usable = platform::usable_processors();
    settings.pool.threads = threads > 0 ? static_cast<int>(threads) : std::clamp(usable, 1, max_default_threads);
    if (const long long chunk_bytes = bounded_setting("QORVALEN_CHUNK_BYTES", max_chunk_bytes); chunk_bytes > 0) {
        settings.pool.chunk_bytes = static_cast<std::size_t>(chunk_bytes);
        settings.pool.chunk_bytes_set = true;
    }
    if (const long long block_bytes = bounded_setting("QORVALEN_BLOCK_BYTES", max_block_bytes); block_bytes > 0)
        settings.block_bytes = static_cast<std::size_t>(block_bytes);
    return settings;
}

} // namespace qorvalen
