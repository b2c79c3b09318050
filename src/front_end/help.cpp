#include "front_end/help.hpp"

#include "front_end/settings.hpp"
#include "input/decoder.hpp"
#include "output/compressed_output.hpp"

namespace qorvalen {

const char usage_text[] = "usage: qorvalen <runoff_file[mm/timestep]> <inverse runoff> [<headrows{def=auto}>] "
                          "[<number of data columns{def=auto}>]\n\n";

void print_help(std::FILE* console)
{
    std::fputs(usage_text, console);
    std::fputs(
        "Writes the inverse runoff table of a runoff table: every value above 0\n"
        "becomes its reciprocal (time steps per mm), every other value 0.\n"
        "\n"
        "arguments:\n"
        "  runoff_file[mm/timestep]   the runoff table to read, plain or compressed (gzip,\n"
        "                             bzip2, xz, zstd); - reads standard input\n"
        "  inverse runoff             the table to write; created, or replaced when the\n"
        "                             run ends with status 0 or 4 (others leave it alone);\n"
        "                             - writes standard output (and the console text to\n"
        "                             standard error)\n"
        "  headrows                   number of header rows (def=auto: 5)\n"
        "  number of data columns     value columns after the four date fields; taken only\n"
        "                             when all four arguments are given, otherwise\n"
        "                             (def=auto) counted in the second header row past\n"
        "                             its 12th character\n"
        "\n"
        "tables:\n"
        "  The input holds the header rows, then one row per time step: year, month,\n"
        "  day and hour, then one value per column in mm per time step, separated by\n"
        "  any white space. The second header row is counted by tabs: its first 12\n"
        "  characters are the date heading, then come the catchments' numbers, one\n"
        "  per column, each after a tab: 00\\t00\\t00\\t00\\t101\\t102\\t103, say (\\t is a\n"
        "  tab; the heading is read as four numbers, so YY MM DD HH would make the\n"
        "  catchments' numbers 0). The output holds the same header rows, the second\n"
        "  rewritten as YY MM DD HH and its numbers with 3 decimals, then one\n"
        "  tab-separated row per time step with the reciprocals with 5 decimals. Its\n"
        "  lines end in CR LF. A byte 26 (Ctrl-Z) ends the input where it stands.\n"
        "\n"
        "exit status:\n"
        "  0  the input was converted row for row, or --help and --version were\n"
        "     asked for (standard error may warn of values left out by a counted\n"
        "     column count, a header row that reads as data, or no data rows)\n"
        "  1  fewer than two arguments, or more than 1000000 columns asked for\n"
        "  2  the input cannot be opened or read, is damaged, an archive, wide\n"
        "     text or compressed in a format this build does not read, or its\n"
        "     second line is missing or holds 12 characters or fewer\n"
        "  3  the output cannot be opened, or is the input file\n"
        "  4  the output is not the input converted row for row (see standard\n"
        "     error): the conversion stopped at a row it could not read, which is\n"
        "     written with the values that could be read; a row ran onto a later\n"
        "     line; a value had a decimal comma; the input ended inside the\n"
        "     header rows; bytes after the last gzip member or bzip2 stream\n"
        "     (trailing garbage) were not read; or a byte 26 ended the table\n"
        "     before more than white space\n"
        "  5  writing the output or the console text failed\n",
        console);
}

void print_version(std::FILE* console)
{
    std::fputs("qorvalen " QORVALEN_VERSION "\n", console);
    std::fprintf(console, "reads compressed tables: %s\n", decodable_formats().c_str());
    std::fprintf(console, "writes compressed tables: %s\n", encodable_formats().c_str());
    const std::string_view path = vector_path_name(choose_vector_path());
    std::fprintf(console, "processor path: %.*s\n", static_cast<int>(path.size()), path.data());
}

} // namespace qorvalen
