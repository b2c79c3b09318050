// The run's report on the console and its end once the rows are converted.
// The column count on the console, the input read to its end and closed,
// the output given its name, "ready..", and the warnings on what it found.
#pragma once

#include "front_end/outcome.hpp"
#include "front_end/run_state.hpp"
#include "front_end/warnings.hpp"
#include "tables/tables.hpp"

#include <optional>

namespace qorvalen {

// Settles the column count from the second line and reports it: the count,
// then the word that ended the count, or with a given count the whole scan
// text, line end and all.
void settle_column_count(run_state& run, const opening_lines& lines);

// Closes both files and reports the run: the output takes its name unless
// the run failed. Returns why it failed, when it did; what it found goes to
// found.
std::optional<run_failure> finish(run_state& run, const header_findings& header, const data_findings& data,
                                  run_findings& found);

} // namespace qorvalen
