/*
 * Builds an escaped copy of a text in one pass over its bytes.
 */
#include "console_text.hpp"

#include <cstdio>

namespace qorvalen {

std::string printable(std::string_view text, std::string_view kept)
{
    std::string shown;
    for (const char c : text) {
        // Unsigned, or UTF-8 bytes from 0x80 up would count as below 0x20 where char is signed.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7f) && kept.find(c) == std::string_view::npos) {
            // Four characters and the closing null: 0x1b becomes \x1b.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace qorvalen
