#include "settings.hpp"

#include "console_text.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qorvalen {

namespace {

// The most threads the data pass uses by default, and at all: past 8 the
// one thread that joins the chunks and writes them out is the wall, and on
// tables of short fields more threads only fight for it (bench/README.md).
constexpr int max_default_threads = 8;
constexpr long max_threads = 256;

// Returns a setting from the environment as a positive whole number, or 0
// when it is not set; warns of a value that is no such number, and gives 0.
long positive_setting(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value > 0 && errno == 0)
        return value;
    std::fprintf(stderr, "qorvalen: warning: %s=%s is not a positive whole number; it was ignored\n", name,
                 printable(text).c_str());
    return 0;
}

} // namespace

run_settings read_settings()
{
    run_settings settings;
    const long threads = positive_setting("QORVALEN_THREADS");
    // By default the processors this process may use that the machine's
    // load leaves idle, up to where the threads stop gaining: many runs at
    // once (xargs -P) then take one thread each rather than fight.
    const int idle = platform::usable_processors() - platform::busy_processors();
    settings.pool.threads = threads > 0 ? static_cast<int>(std::min(threads, max_threads))
                                        : std::clamp(idle, 1, max_default_threads);
    if (const long chunk_bytes = positive_setting("QORVALEN_CHUNK_BYTES"); chunk_bytes > 0) {
        settings.pool.chunk_bytes = static_cast<std::size_t>(chunk_bytes);
        settings.pool.chunk_bytes_set = true;
    }
    if (const long block_bytes = positive_setting("QORVALEN_BLOCK_BYTES"); block_bytes > 0)
        settings.block_bytes = static_cast<std::size_t>(block_bytes);
    return settings;
}

} // namespace qorvalen
