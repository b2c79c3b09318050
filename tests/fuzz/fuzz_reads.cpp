// Reads fuzzer-made bytes with the input layer alone, in process: the
// text-mode translation and the line and number reads. The same reads must
// give the same transcript whatever the read block size, and read from a
// stretch whose cut falls after every line feed, moved on whenever the input
// comes to it, as the threads' chunks are read.
//   byte 0: the read block size, 1 to 16 bytes
//   byte 1: how many of the next bytes name the reads, 1 to 16
//   then the reads, cycled: 'i' integer, 'r' real, 'l' line, 's' line skipped
//   the rest: the file

#include "input/input_file.hpp"
#include "input/text_input.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using qorvalen::text_input;

int file = -1;
std::string path;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    path = (std::filesystem::temp_directory_path() / "qorvalen-fuzz-reads-XXXXXX").string();
    file = mkstemp(path.data());
    if (file < 0)
        std::abort();
    return 0;
}

// Moves a stretch's cut on to the next line feed when the input came to it.
void pass_cut(text_input& in, bool stretch)
{
    if (stretch && in.chars().at_cut()) {
        auto& source = std::get<qorvalen::stretch_feed>(in.chars().source());
        source.move_cut(source.offset());
        in.chars().resume();
    }
}

// The reads in order, each result and the line after it.
std::string transcript(text_input& in, const std::string& reads, bool stretch)
{
    std::string result;
    std::string line;
    // A read that fails stays where it is: a few hundred reads reach the end
    // of any table the fuzzer makes, or stand still.
    for (std::size_t at = 0; at < 256; ++at) {
        pass_cut(in, stretch);
        if (in.at_end())
            break;
        std::int32_t integer = 0;
        double real = 0;
        bool read = true;
        switch (reads[at % reads.size()] % 4) {
        case 0:
            while (!(read = in.read_integer(integer)) && stretch && in.chars().at_cut())
                pass_cut(in, stretch);
            result += read ? std::to_string(integer) : "!" + in.last_stop().text;
            break;
        case 1:
            while (!(read = in.read_real(real)) && stretch && in.chars().at_cut())
                pass_cut(in, stretch);
            if (read) {
                char text[32];
                std::snprintf(text, sizeof text, "%a", real);
                result += text;
            } else {
                result += "!" + in.last_stop().text;
            }
            break;
        case 2:
            // A line's hash keeps the transcripts short.
            result += in.read_line(line) ? std::to_string(std::hash<std::string>{}(line)) : "<end>";
            break;
        default:
            in.skip_line();
            break;
        }
        result += "@" + std::to_string(in.line_number()) + "|";
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t block_size = 1 + data[0] % 16;
    const std::size_t read_count = 1 + data[1] % 16;
    if (size < 2 + read_count)
        return 0;
    const std::string reads(reinterpret_cast<const char*>(data) + 2, read_count);
    const std::size_t start = 2 + read_count;
    if (ftruncate(file, 0) != 0 ||
        pwrite(file, data + start, size - start, 0) != static_cast<ssize_t>(size - start))
        std::abort();

    // The fuzzer's inputs are far shorter than one block of this size.
    constexpr std::size_t whole_block = 64 * 1024;
    qorvalen::input_file whole_file;
    text_input whole;
    if (whole_file.open(path).has_value())
        std::abort();
    whole.open(whole_file.source(), whole_block);
    whole.restart();
    const std::string expected = transcript(whole, reads, false);

    qorvalen::input_file blocks_file;
    text_input in_blocks;
    if (blocks_file.open(path).has_value())
        std::abort();
    in_blocks.open(blocks_file.source(), block_size);
    in_blocks.restart();
    if (transcript(in_blocks, reads, false) != expected)
        std::abort();

    qorvalen::feed stretch_source;
    stretch_source.emplace<qorvalen::stretch_feed>(file, 0, 0);
    text_input stretch;
    stretch.open(stretch_source, block_size, 1);
    if (transcript(stretch, reads, true) != expected)
        std::abort();
    return 0;
}
