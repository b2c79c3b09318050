#include "front_end/run_state.hpp"

#include "front_end/console_text.hpp"
#include "front_end/standard_streams.hpp"

#include <utility>

namespace qorvalen {

std::size_t read_block_bytes(const run_state& run) noexcept
{
    return run.settings.block_bytes.value_or(text_input::default_block_size);
}

std::string console_text(const run_state& run, std::string_view text)
{
    return run.console_is_terminal ? printable(text, "\t\n") : std::string(text);
}

std::string input_name(const run_state& run)
{
    return names_standard_stream(run.input_path) ? "(standard input)" : run.input_path;
}

std::string output_name(const run_state& run)
{
    return names_standard_stream(run.output_path) ? "(standard output)" : run.output_path;
}

run_failure input_failure(const run_state& run, std::string console_line, std::string reason)
{
    return {.step = run_step::input,
            .console_line = std::move(console_line),
            .cause = platform::failure{.step = "read", .file = input_name(run), .words = std::move(reason)}};
}

run_failure output_open_failure(const run_state& run, platform::failure cause)
{
    // The misspelling is kept on purpose: scripts match the message.
    return {.step = run_step::output,
            .console_line = "error opeinng file " + console_text(run, run.output_path) + "\n",
            .cause = std::move(cause)};
}

std::optional<platform::failure> input_read_failure(const run_state& run)
{
    if (run.file.changed())
        return platform::failure{
            .step = "read", .file = input_name(run), .words = "the input changed while it was read"};
    if (std::optional<platform::failure> failed = run.file.read_failure()) {
        failed->file = input_name(run);
        return failed;
    }
    return std::nullopt;
}

} // namespace qorvalen
