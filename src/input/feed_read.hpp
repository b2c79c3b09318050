// What one read of a feed gives: its count of bytes, or its failure.
#pragma once

#include "platform/platform.hpp"

#include <cstddef>

namespace qorvalen {

// The count of bytes read, 0 at the end or at a cut; or the failure that
// ended reading, which the next reads do not give again (they give 0).
using feed_read = platform::result<std::size_t>;

} // namespace qorvalen
