// The fault plan of the test build: which system calls fail on purpose, read
// from QORVALEN_FAULTS, a list of entries separated by commas:
//   CALL=ERROR      every such call fails with that error number
//   CALL=ERROR@N    the Nth such call (from 1) and every one after it fail
//   short_read      every read takes half the bytes it could
//   shrink@N        the Nth stretch of the input shown in memory (from 1) and
//                   every one after it are cut off the file right after they
//                   are shown, as another process cutting it shorter would
//   retime@N        the Nth read of a regular input (read or shown in memory,
//                   from 1), and only that one, moves the time of the file's
//                   last write on by a nanosecond, its bytes kept, as another
//                   process rewriting it in place, the same size, would
//   grow@N          the Nth such read, and only that one, adds a line end to
//                   the file, the time of its last write kept
// CALL is read, write, create, flush, close, rename, tmpfile (the new file
// made without a name) or truncate (the emptying of an output written in
// place); ERROR one of EIO, ENOSPC, EDQUOT, EBUSY, EXDEV, EPERM, EACCES,
// EROFS, EOPNOTSUPP, EISDIR, EINVAL.

#include "platform/faults.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qorvalen::platform {

namespace {

constexpr int call_kinds = 12;

struct plan {
    plan(); // reads QORVALEN_FAULTS

    int error[call_kinds] = {};
    long from_call[call_kinds] = {}; // the first call that fails
    std::atomic<long> calls[call_kinds] = {};
};

int error_named(const std::string& name)
{
    const struct {
        const char* name;
        int error;
    } errors[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EBUSY", EBUSY},
                  {"EXDEV", EXDEV}, {"EPERM", EPERM},   {"EACCES", EACCES}, {"EROFS", EROFS},
                  {"EOPNOTSUPP", EOPNOTSUPP}, {"EISDIR", EISDIR}, {"EINVAL", EINVAL}};
    for (const auto& known : errors)
        if (name == known.name)
            return known.error;
    std::abort(); // a plan the tests should not write
}

int call_named(const std::string& name)
{
    const char* const names[call_kinds] = {"read",   "short_read", "write",   "create",   "flush",  "close",
                                           "rename", "tmpfile",    "truncate", "shrink", "retime", "grow"};
    for (int kind = 0; kind < call_kinds; ++kind)
        if (name == names[kind])
            return kind;
    std::abort();
}

plan::plan()
{
    const char* text = std::getenv("QORVALEN_FAULTS");
    std::string entries = text != nullptr ? text : "";
    while (!entries.empty()) {
        const std::size_t comma = entries.find(',');
        const std::string entry = entries.substr(0, comma);
        entries = comma == std::string::npos ? "" : entries.substr(comma + 1);
        const std::size_t equals = entry.find('=');
        const std::size_t at = entry.find('@');
        if (equals == std::string::npos) { // short_read, shrink@N, retime@N, grow@N
            const int kind = call_named(entry.substr(0, at));
            error[kind] = -1;
            from_call[kind] = at == std::string::npos ? 1 : std::atol(entry.c_str() + at + 1);
            continue;
        }
        const int kind = call_named(entry.substr(0, equals));
        error[kind] = error_named(entry.substr(equals + 1, at - equals - 1));
        from_call[kind] = at == std::string::npos ? 1 : std::atol(entry.c_str() + at + 1);
    }
}

plan& the_plan()
{
    static plan faults;
    return faults;
}

} // namespace

injected_fault fault_for(faulty_call call) noexcept
{
    plan& faults = the_plan();
    const auto kind = static_cast<int>(call);
    if (faults.error[kind] == 0)
        return {};
    const long count = ++faults.calls[kind];
    // A rewrite or a growth is one change, made once.
    const bool once = call == faulty_call::retime || call == faulty_call::grow;
    if (count < faults.from_call[kind] || (once && count > faults.from_call[kind]))
        return {};
    return faults.error[kind] < 0 ? injected_fault{0, true} : injected_fault{faults.error[kind], false};
}

} // namespace qorvalen::platform
