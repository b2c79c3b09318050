#include "front_end/console_text.hpp"

#include "input/text_input.hpp"

#include <cstdio>

namespace qorvalen {

std::string printable(std::string_view text, std::string_view kept)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7f) && kept.find(c) == std::string_view::npos) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string shortened(std::string_view text)
{
    if (text.size() <= max_quoted_field)
        return printable(text);
    std::size_t cut = max_quoted_field;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return printable(text.substr(0, cut)) + "...";
}

} // namespace qorvalen
