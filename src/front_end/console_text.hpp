// Text as messages show it: control bytes as \xHH, long quotes shortened.
#pragma once

#include <string>
#include <string_view>

namespace qorvalen {

// Returns text with its control bytes (below 0x20, and 0x7F) written as
// \xHH, so that a message shows every byte it names and sends none of them
// to a terminal as a command. Bytes listed in kept stay as they are.
std::string printable(std::string_view text, std::string_view kept = {});

// Returns text as a message quotes it: printable, and past its first
// max_quoted_field bytes cut to "...", never inside a UTF-8 character.
std::string shortened(std::string_view text);

} // namespace qorvalen
