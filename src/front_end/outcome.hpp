// How a run ends: its exit status and closing words, decided in one place.
// Its failure, or what it found, turns into them here alone.
#pragma once

#include "front_end/warnings.hpp"
#include "platform/platform.hpp"

#include <optional>
#include <string>

namespace qorvalen {

// The part of a run that failed; outcome_of() gives each its exit status.
enum class run_step {
    command_line,
    input,          // opening or reading the input, or what it holds
    output,         // opening the output, or refusing it
    writing,        // writing the output, or giving it its name
    console,        // writing the report to the console
    interrupted,    // the console's user ended the run
    console_closed, // the console's pipe closed
};

// What ended a run before its table was written: the step, the line
// standard output shows for it (empty for none), and the failure, whose
// words standard error shows ("cannot STEP 'FILE': REASON"); for the
// command line they stand alone.
struct run_failure {
    run_step step = run_step::input;
    std::string console_line;
    std::optional<platform::failure> cause;
};

// A failure with no words of its own: the run ended at step, as when the
// console's user or its pipe ended it.
inline run_failure ended_at(run_step step)
{
    return {.step = step, .console_line = {}, .cause = {}};
}

// Returns how a run ends that failed, or, without a failure, one whose
// table was written, with what it found: status 4 where the table was not
// converted row for row, else 0.
platform::run_ending outcome_of(const std::optional<run_failure>& failed, const run_findings& found);

} // namespace qorvalen
