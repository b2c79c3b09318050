#include "tables/tables.hpp"

#include "numbers/leading_integer.hpp"

#include <algorithm>

namespace qorvalen {

namespace {

// Returns where the first character at or after from that is no white space
// stands, or the size of text when there is none.
std::size_t skip_white_space(std::string_view text, std::size_t from) noexcept
{
    while (from < text.size() && is_white_space(text[from]))
        ++from;
    return from;
}

// Returns where the word beginning at start ends: at the next white space,
// or at the end of text.
std::size_t word_end(std::string_view text, std::size_t start) noexcept
{
    while (start < text.size() && !is_white_space(text[start]))
        ++start;
    return start;
}

} // namespace

column_scan count_columns(std::string_view text)
{
    // The text is read as if a tab followed it, so that the last field ends
    // like the others. Every step only goes forward, so the count takes time
    // in proportion to the text, however many fields it holds.
    column_scan scan;
    std::size_t at = 0;                              // where the fields not yet passed begin
    std::size_t word_start = std::string_view::npos; // where the word counted last begins
    std::int32_t word_value = 0;                     // its leading integer
    std::size_t tabs_counted_to = 0;                 // the tabs before here are in tabs
    std::int64_t tabs = 0;
    std::size_t field_start = 0; // where the field passed last began
    for (;;) {
        // Pass over the tabs at the front.
        while (at < text.size() && text[at] == '\t')
            ++at;
        const std::size_t blank_start = field_start;
        field_start = at;
        // The field's first word, after any white space. A field of blanks
        // lets the word of the field after it be read, which is counted
        // again; that word is known already: only white space lies between.
        const bool known = word_start != std::string_view::npos && at <= word_start;
        if (known && scan.recounted++ == 0) { // the field passed last held blanks alone
            scan.blank_field = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(blank_start), '\t');
            scan.blank_text.assign(text.substr(blank_start, text.find('\t', blank_start) - blank_start));
        }
        const std::size_t start = known ? word_start : skip_white_space(text, at);
        if (start == text.size()) {
            scan.word.clear();
            scan.field = 0;
            return scan;
        }
        if (start != word_start) {
            word_start = start;
            scan.word.assign(text.substr(start, word_end(text, start) - start));
            word_value = leading_integer(scan.word);
            const std::string_view passed = text.substr(tabs_counted_to, start - tabs_counted_to);
            tabs += std::count(passed.begin(), passed.end(), '\t');
            tabs_counted_to = start;
        }
        ++scan.count;
        scan.field = 1 + tabs;
        // The word that does not begin with a nonzero integer ends the count,
        // after being counted itself.
        if (word_value == 0)
            return scan;
        // On to the next tab.
        at = std::min(text.find('\t', at), text.size());
    }
}

} // namespace qorvalen
