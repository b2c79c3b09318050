// The list of the compressed formats, each a type of formats/.
// A new format is a type beside these, its place in the list, and the
// lines in CMakeLists.txt that find its library.
#pragma once

#include "formats/bzip2.hpp"
#include "formats/format_parts.hpp"
#include "formats/gzip.hpp"
#include "formats/xz.hpp"
#include "formats/zstd.hpp"

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

namespace qorvalen {

// The formats, each with its library's state while it decodes; a format's
// place in this list is its number (compression).
using compressed_stream = std::variant<gzip_format, bzip2_format, xz_format, zstd_format>;

constexpr std::size_t compression_count = std::variant_size_v<compressed_stream>;

// A format of the list, as the rest of the tool knows it.
struct listed_compression {
    compressed_format facts;
    bool in_this_build; // the build has its library
};

// The formats, in the list's order.
inline constexpr std::array<listed_compression, compression_count> all_compressions =
    []<std::size_t... place>(std::index_sequence<place...>) {
        return std::array<listed_compression, compression_count>{
            listed_compression{std::variant_alternative_t<place, compressed_stream>::facts,
                               has_library<std::variant_alternative_t<place, compressed_stream>>}...};
    }(std::make_index_sequence<compression_count>());

} // namespace qorvalen
