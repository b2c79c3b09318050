#include "front_end/outcome.hpp"

#include "front_end/console_text.hpp"
#include "front_end/messages.hpp"

namespace qorvalen {

namespace {

// The exit status of a run that failed at step.
int status_of(run_step step) noexcept
{
    switch (step) {
    case run_step::command_line:
        return 1;
    case run_step::input:
        return 2;
    case run_step::output:
        return 3;
    case run_step::writing:
    case run_step::console:
        return 5;
    case run_step::interrupted: // as a POSIX shell shows SIGINT
        return 130;
    case run_step::console_closed: // and SIGPIPE
        return 141;
    }
    return 1;
}

// Standard error's words for a failure at step.
std::string explanation(run_step step, const platform::failure& cause)
{
    if (step == run_step::command_line)
        return error_line(cause.reason());
    if (step == run_step::console)
        return error_line("cannot " + std::string(cause.step) + " the report to " + cause.file + ": " + cause.reason());
    return error_line("cannot " + std::string(cause.step) + " '" + printable(cause.file) + "': " + cause.reason());
}

} // namespace

platform::run_ending outcome_of(const std::optional<run_failure>& failed, const run_findings& found)
{
    if (!failed)
        return {.status = converted_row_for_row(found) ? 0 : 4, .out = {}, .err = {}};
    return {.status = status_of(failed->step),
            .out = failed->console_line,
            .err = failed->cause ? explanation(failed->step, *failed->cause) : std::string()};
}

} // namespace qorvalen
