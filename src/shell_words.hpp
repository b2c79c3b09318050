#pragma once

#include <string>
#include <string_view>

namespace qorvalen {

// Returns a word as a POSIX shell reads it back: as it is when it holds
// only characters no shell treats specially, else in single quotes.
std::string shell_quoted(std::string_view word);

} // namespace qorvalen
