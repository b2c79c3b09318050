#include "vector/byte_masks.hpp"

#include "vector/vector_path.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qorvalen {

namespace {

// The blanks and the breaks of a block from the masks of the bytes up to
// 0x20 and of the blanks and tabs among them.
byte_masks masks_of(std::uint64_t up_to_space, std::uint64_t blank_or_tab) noexcept
{
    return {up_to_space, up_to_space & ~blank_or_tab};
}

void mask_blocks_plain(const char* p, std::size_t blocks, byte_masks* masks) noexcept
{
    for (std::size_t block = 0; block < blocks; ++block, p += mask_block) {
        std::uint64_t up_to_space = 0;
        std::uint64_t blank_or_tab = 0;
        for (std::size_t at = 0; at < mask_block; ++at) {
            const auto byte = static_cast<unsigned char>(p[at]);
            up_to_space |= std::uint64_t{byte <= 0x20} << at;
            blank_or_tab |= std::uint64_t{byte == ' ' || byte == '\t'} << at;
        }
        masks[block] = masks_of(up_to_space, blank_or_tab);
    }
}

#if defined(__x86_64__)

// The bytes up to 0x20 among 16 (an unsigned minimum that leaves them as
// they are), and the blanks and tabs among them.
void mask_blocks_sse2(const char* p, std::size_t blocks, byte_masks* masks) noexcept
{
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    for (std::size_t block = 0; block < blocks; ++block, p += mask_block) {
        std::uint64_t up_to_space = 0;
        std::uint64_t blank_or_tab = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes);
            const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab));
            up_to_space |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(low))} << (16 * part);
            blank_or_tab |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(blank))} << (16 * part);
        }
        masks[block] = masks_of(up_to_space, blank_or_tab);
    }
}

[[gnu::target("avx2")]] void mask_blocks_avx2(const char* p, std::size_t blocks, byte_masks* masks) noexcept
{
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    for (std::size_t block = 0; block < blocks; ++block, p += mask_block) {
        std::uint64_t up_to_space = 0;
        std::uint64_t blank_or_tab = 0;
        for (int part = 0; part < 2; ++part) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
            const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, space), bytes);
            const __m256i blank = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, space), _mm256_cmpeq_epi8(bytes, tab));
            up_to_space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} << (32 * part);
            blank_or_tab |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(blank))} << (32 * part);
        }
        masks[block] = masks_of(up_to_space, blank_or_tab);
    }
}

[[gnu::target("avx512bw")]] void mask_blocks_avx512(const char* p, std::size_t blocks, byte_masks* masks) noexcept
{
    const __m512i space = _mm512_set1_epi8(' ');
    const __m512i tab = _mm512_set1_epi8('\t');
    for (std::size_t block = 0; block < blocks; ++block, p += mask_block) {
        const __m512i bytes = _mm512_loadu_si512(p);
        const std::uint64_t up_to_space = _mm512_cmple_epu8_mask(bytes, space);
        const std::uint64_t blank_or_tab = _mm512_cmpeq_epi8_mask(bytes, space) | _mm512_cmpeq_epi8_mask(bytes, tab);
        masks[block] = masks_of(up_to_space, blank_or_tab);
    }
}

#endif

} // namespace

void mask_blocks(const char* p, std::size_t blocks, byte_masks* masks) noexcept
{
    switch (current_vector_path()) {
#if defined(__x86_64__)
    case vector_path::avx512:
        return mask_blocks_avx512(p, blocks, masks);
    case vector_path::avx2:
        return mask_blocks_avx2(p, blocks, masks);
    case vector_path::sse2:
        return mask_blocks_sse2(p, blocks, masks);
#endif
    default:
        return mask_blocks_plain(p, blocks, masks);
    }
}

} // namespace qorvalen
