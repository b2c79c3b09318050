#include "tables/tables.hpp"

#include "textio/leading_integer.hpp"

namespace qorvalen {

namespace {

// Reads the first word of text into word, as "%s" does: a run of characters
// other than white space, after any white space at the front. Returns false,
// leaving word alone, when there is none.
bool read_first_word(std::string_view text, std::string& word)
{
    std::size_t start = 0;
    while (start < text.size() && is_white_space(text[start]))
        ++start;
    if (start == text.size())
        return false;
    std::size_t end = start;
    while (end < text.size() && !is_white_space(text[end]))
        ++end;
    word.assign(text.substr(start, end - start));
    return true;
}

} // namespace

std::int32_t count_columns(std::string& text, std::string& scratch)
{
    std::int32_t count = 0;
    do {
        // Pass over the tabs at the front. With no tab left at all the text
        // is cut away to nothing, as the position of "no match" is 0 too.
        while (find_position(text, "\t") == 0 && !text.empty())
            cut_front(text, 1);
        // Count the field's first word, then cut up to the next tab. A field
        // of blanks lets the word of the field after it be read while only
        // the blanks are cut, so that word is counted again.
        if (read_first_word(text, scratch)) {
            ++count;
            cut_front(text, find_position(text, "\t"));
        } else {
            scratch.clear();
        }
        // The word that does not begin with a nonzero integer ends the count,
        // after being counted itself.
    } while (leading_integer(scratch) != 0);
    return count;
}

} // namespace qorvalen
