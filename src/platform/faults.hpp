// platform/: the failures a test build makes the system calls report on
// purpose, so that the tests can see what the tool does with each. The
// shipped program has none of this: posix.cpp asks only when it is built
// with QORVALEN_FAULT_INJECTION, and the tests' fault plan answers.
#pragma once

#include <cerrno>
#include <cstddef>

namespace qorvalen::platform {

// The calls that can be made to fail, reads that can be made short, and the
// showing of an input in memory, after which the input can be cut shorter
// as another process would; and the reads of an input (read or shown),
// after one of which another process would rewrite it in place, the same
// size, or add to it. The unnamed create stands for the file systems that
// make no file without a name, which the new file is then given from the
// start.
enum class faulty_call {
    read,
    short_read,
    write,
    create,
    flush,
    close,
    rename,
    unnamed_create,
    truncate,
    shrink,
    retime,
    grow
};

// What the next such call is to do: fail with this error number (0: not),
// or, for a short read, a shrinking, a rewrite or a growth, take fewer
// bytes than it could or change the input.
struct injected_fault {
    int error = 0;
    bool happens = false;
};

#ifdef QORVALEN_FAULT_INJECTION
// Counts one more such call and returns what it is to do.
injected_fault fault_for(faulty_call call) noexcept;
#endif

// Sets errno and returns true when the test build is to fail this call;
// the shipped program fails none on purpose.
inline bool fails_on_purpose([[maybe_unused]] faulty_call call) noexcept
{
#ifdef QORVALEN_FAULT_INJECTION
    if (const injected_fault fault = fault_for(call); fault.error != 0) {
        errno = fault.error;
        return true;
    }
#endif
    return false;
}

// The bytes a read asks for: fewer in the test build, when it is to take
// fewer than it could.
inline std::size_t read_size(std::size_t size) noexcept
{
#ifdef QORVALEN_FAULT_INJECTION
    if (fault_for(faulty_call::short_read).happens && size > 1)
        return size / 2;
#endif
    return size;
}

} // namespace qorvalen::platform
