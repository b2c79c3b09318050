// platform/: the failures a test build makes the system calls report on
// purpose, so that the tests can see what the tool does with each. The
// shipped program has none of this: posix.cpp asks only when it is built
// with QORVALEN_FAULT_INJECTION, and the tests' fault plan answers.
#pragma once

namespace qorvalen::platform {

// The calls that can be made to fail, and reads that can be made short.
enum class faulty_call { read, short_read, write, create, flush, close, rename };

// What the next such call is to do: fail with this error number (0: not),
// or, for a short read, take fewer bytes than it could.
struct injected_fault {
    int error = 0;
    bool short_read = false;
};

#ifdef QORVALEN_FAULT_INJECTION
// Counts one more such call and returns what it is to do.
injected_fault fault_for(faulty_call call) noexcept;
#endif

} // namespace qorvalen::platform
