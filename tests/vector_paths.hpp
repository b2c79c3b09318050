// The processor's vector paths, for the tests that run code on each.
#pragma once

#include "vector/vector_path.hpp"

#include <vector>

namespace test_support {

// The vector paths this processor runs.
inline std::vector<qorvalen::vector_path> runnable_paths()
{
    using qorvalen::vector_path;
    std::vector<vector_path> paths;
    for (const vector_path path : {vector_path::plain, vector_path::sse2, vector_path::avx2, vector_path::avx512})
        if (qorvalen::processor_runs(path))
            paths.push_back(path);
    return paths;
}

// Takes the path for the run while it lives, and the best again after.
struct path_taken {
    explicit path_taken(qorvalen::vector_path path) { qorvalen::use_vector_path(path); }
    ~path_taken() { qorvalen::use_vector_path(qorvalen::best_vector_path()); }
    path_taken(const path_taken&) = delete;
    path_taken& operator=(const path_taken&) = delete;
};

} // namespace test_support
