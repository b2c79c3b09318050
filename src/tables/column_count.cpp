#include "tables/tables.hpp"

#include "numbers/leading_integer.hpp"

#include <algorithm>

namespace qorvalen {

namespace {

// Returns the position, from 0, of the first place where pattern occurs in
// text, and 0 when it does not occur at all: a match at the start and no
// match give the same answer, which the count below relies on.
std::size_t find_position(std::string_view text, std::string_view pattern) noexcept
{
    const std::size_t position = text.find(pattern);
    return position == std::string_view::npos ? 0 : position;
}

// Removes the first count characters of text (all of them when it is
// shorter).
void cut_front(std::string_view& text, std::size_t count) noexcept
{
    text.remove_prefix(std::min(count, text.size()));
}

// Reads the first word of text into word, as "%s" does: a run of characters
// other than white space, after any white space at the front. Returns where
// it begins, or npos, leaving word alone, when there is none.
std::size_t read_first_word(std::string_view text, std::string& word)
{
    std::size_t start = 0;
    while (start < text.size() && is_white_space(text[start]))
        ++start;
    if (start == text.size())
        return std::string_view::npos;
    std::size_t end = start;
    while (end < text.size() && !is_white_space(text[end]))
        ++end;
    word.assign(text.substr(start, end - start));
    return start;
}

} // namespace

column_scan count_columns(std::string_view scan_text)
{
    // A tab at the end, so that the last field ends like the others.
    const std::string fields = std::string(scan_text) + '\t';
    std::string_view text = fields;
    column_scan scan;
    do {
        // Pass over the tabs at the front. With no tab left at all the text
        // is cut away to nothing, as the position of "no match" is 0 too.
        while (find_position(text, "\t") == 0 && !text.empty())
            cut_front(text, 1);
        // Count the field's first word, then cut up to the next tab. A field
        // of blanks lets the word of the field after it be read while only
        // the blanks are cut, so that word is counted again.
        if (const std::size_t start = read_first_word(text, scan.word); start != std::string_view::npos) {
            ++scan.count;
            const auto before = static_cast<std::size_t>(text.data() - fields.data()) + start;
            scan.field = 1 + std::count(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(before), '\t');
            cut_front(text, find_position(text, "\t"));
        } else {
            scan.word.clear();
            scan.field = 0;
        }
        // The word that does not begin with a nonzero integer ends the count,
        // after being counted itself.
    } while (leading_integer(scan.word) != 0);
    return scan;
}

} // namespace qorvalen
