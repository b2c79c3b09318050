#include "vector/vector_path.hpp"

namespace qorvalen {

namespace {

vector_path chosen = best_vector_path();

} // namespace

std::string_view vector_path_name(vector_path path) noexcept
{
    switch (path) {
    case vector_path::sse2:
        return "sse2";
    case vector_path::avx2:
        return "avx2";
    case vector_path::avx512:
        return "avx512";
    case vector_path::plain:
        break;
    }
    return "plain";
}

bool processor_runs(vector_path path) noexcept
{
#if defined(__x86_64__)
    // GCC's checks ask the system too (XGETBV): AVX registers it does not
    // save count as missing. The first call may come before GCC's own
    // start-up code has asked the processor.
    __builtin_cpu_init();
    switch (path) {
    case vector_path::plain:
    case vector_path::sse2:
        return true;
    case vector_path::avx2:
        return __builtin_cpu_supports("avx2");
    case vector_path::avx512:
        return __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return path == vector_path::plain;
#endif
}

vector_path best_vector_path() noexcept
{
    for (const vector_path path : {vector_path::avx512, vector_path::avx2, vector_path::sse2})
        if (processor_runs(path))
            return path;
    return vector_path::plain;
}

void use_vector_path(vector_path path) noexcept
{
    if (processor_runs(path))
        chosen = path;
}

vector_path current_vector_path() noexcept
{
    return chosen;
}

} // namespace qorvalen
