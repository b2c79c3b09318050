// The processor's vector instructions that a run uses, chosen once as it starts.
#pragma once

#include <string_view>

namespace qorvalen {

// The ways through the byte scans: the plain one on other processors than
// x86, and on x86 those of SSE2 (every x86-64), AVX2 and AVX-512 (its BW
// part, which compares bytes).
enum class vector_path { plain, sse2, avx2, avx512 };

// The path's name, as QORVALEN_VECTOR and --version write it.
std::string_view vector_path_name(vector_path path) noexcept;

// Tells whether this processor, and its system, run the path.
bool processor_runs(vector_path path) noexcept;

// The fastest path this processor runs.
vector_path best_vector_path() noexcept;

// Makes the path the one every scan of the run takes; a path the processor
// does not run is not taken. Until then they take the best.
void use_vector_path(vector_path path) noexcept;

// The path the scans take.
vector_path current_vector_path() noexcept;

} // namespace qorvalen
