// The writers of the compressed formats, one for each format of
// format_list.hpp, in its order.
#pragma once

#include "formats/format_list.hpp"
#include "output/formats/bzip2_writer.hpp"
#include "output/formats/gzip_writer.hpp"
#include "output/formats/writer_parts.hpp"
#include "output/formats/xz_writer.hpp"
#include "output/formats/zstd_writer.hpp"

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

namespace qorvalen {

// The writers, each with its library's state while it encodes; a writer's
// place in this list is its format's number (compression).
using compressing_stream = std::variant<gzip_writer, bzip2_writer, xz_writer, zstd_writer>;

static_assert(std::variant_size_v<compressing_stream> == compression_count);

// A writer of the list, as the rest of the tool knows it: its format's
// facts as an output.
struct listed_writer {
    writer_facts facts;
    bool in_this_build; // the build has its library
};

// The writers, in the list's order.
inline constexpr std::array<listed_writer, compression_count> all_writers =
    []<std::size_t... place>(std::index_sequence<place...>) {
        return std::array<listed_writer, compression_count>{
            listed_writer{all_compressions[place].facts.writing,
                          has_encoder<std::variant_alternative_t<place, compressing_stream>>}...};
    }(std::make_index_sequence<compression_count>());

} // namespace qorvalen
