// The run's file policy: which input is read and which output is written.
// The input is opened and refused where it is no table; the output created
// where it may be (never over the input, never a closed standard output)
// and compressed as its name asks.
#pragma once

#include "front_end/outcome.hpp"
#include "front_end/run_state.hpp"

#include <optional>

namespace qorvalen {

// Opens the input, then creates the output. Returns why it could not,
// when it could not.
std::optional<run_failure> open_files(run_state& run);

} // namespace qorvalen
