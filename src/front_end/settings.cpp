#include "front_end/settings.hpp"

#include "front_end/console_text.hpp"
#include "front_end/messages.hpp"
#include "numbers/count_text.hpp"
#include "numbers/leading_integer.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qorvalen {

namespace {

// The most threads the data pass uses by default: past 8 the one thread
// that joins the chunks and writes them out is the wall, and on tables of
// short fields more threads only fight for it (bench/README.md).
constexpr int max_default_threads = 8;

// Returns what keeps a setting's text from being a positive whole number of
// digits alone (or with zero_allowed, any whole number of digits alone), as
// its warning says it; null when nothing does.
const char* setting_flaw(const char* text, bool zero_allowed = false) noexcept
{
    const count_text shape = count_text_of(text);
    if (shape.blanks)
        return "has blanks";
    if (shape.whole && (shape.sign == '+' || (zero_allowed && shape.sign == '-')))
        return "has a sign";
    if (zero_allowed)
        return shape.whole ? nullptr : "is not a whole number";
    if (!shape.whole || shape.sign == '-' || leading_integer(text) == 0)
        return "is not a positive whole number";
    return nullptr;
}

// Warns that a setting's text was ignored for its flaw.
void warn_ignored(const char* name, const char* text, const char* flaw)
{
    warn(std::string(name) + "=" + shortened(text) + " " + flaw + "; it was ignored");
}

// Returns a setting from the environment as a whole number from 1 to most,
// or 0 when it is not set. A setting is written in digits alone, with no
// blanks or sign: any other text is named in a warning and gives 0, and a
// number above most is named in a warning and gives most.
long long bounded_setting(const char* name, long long most)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return 0;
    if (const char* flaw = setting_flaw(text)) {
        warn_ignored(name, text, flaw);
        return 0;
    }
    // A number past 32 bits reads as the largest, which is above every maximum.
    const std::int32_t value = leading_integer(text);
    if (value > most) {
        warn(std::string(name) + "=" + shortened(text) + " is above its maximum, " + std::to_string(most) +
             ", which was used instead");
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
    settings.threads = threads > 0 ? static_cast<int>(threads) : std::clamp(usable, 1, max_default_threads);
    if (const long long chunk_bytes = bounded_setting("QORVALEN_CHUNK_BYTES", max_chunk_bytes); chunk_bytes > 0)
        settings.chunk_bytes = static_cast<std::size_t>(chunk_bytes);
    if (const long long block_bytes = bounded_setting("QORVALEN_BLOCK_BYTES", max_block_bytes); block_bytes > 0)
        settings.block_bytes = static_cast<std::size_t>(block_bytes);
    if (const char* level = std::getenv("QORVALEN_LEVEL"))
        settings.level = level;
    choose_vector_path();
    return settings;
}

vector_path choose_vector_path()
{
    const char* name = "QORVALEN_VECTOR";
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return current_vector_path();
    for (const vector_path path : {vector_path::sse2, vector_path::avx2, vector_path::avx512}) {
        if (vector_path_name(path) != text)
            continue;
        if (processor_runs(path))
            use_vector_path(path);
        else
            warn_ignored(name, text, "is a path this processor does not run");
        return current_vector_path();
    }
    warn_ignored(name, text, "is not sse2, avx2 or avx512");
    return current_vector_path();
}

int compression_level(const run_settings& settings, const char* format, const compression_levels& levels)
{
    const char* name = "QORVALEN_LEVEL";
    const char* text = settings.level.c_str();
    if (*text == '\0')
        return levels.by_default;
    if (const char* flaw = setting_flaw(text, true)) {
        warn_ignored(name, text, flaw);
        return levels.by_default;
    }
    // A number past 32 bits reads as the largest, which is above every level.
    const std::int32_t level = leading_integer(text);
    if (level >= levels.least && level <= levels.most)
        return level;
    warn(std::string(name) + "=" + shortened(text) + " is not one of " + format + "'s levels, " +
         std::to_string(levels.least) + " to " + std::to_string(levels.most) + "; its default, " +
         std::to_string(levels.by_default) + ", was used instead");
    return levels.by_default;
}

} // namespace qorvalen
