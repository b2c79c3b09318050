#include "streams/output_file.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qorvalen {

namespace {

namespace fs = std::filesystem;

// The new file to remove when a signal ends the run; null when there is
// none. A lock-free atomic is safe to read in a signal handler.
std::atomic<const char*> pending_replacement{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Removes the pending new file, then ends the process by the signal as if
// it had not been caught. Calls only async-signal-safe functions.
extern "C" void remove_and_end(int signal_number)
{
    if (const char* path = pending_replacement.load())
        unlink(path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Blocks the handled signals while the pending new file and the files on
// disk change together, so that a handler never sees one without the other.
class signals_held {
public:
    signals_held() noexcept
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : handled_signals)
            sigaddset(&held, signal_number);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t before_;
};

// Returns the file that path names once its symbolic links are followed,
// the last one dangling or not: replacing that file keeps the links.
fs::path followed_links(fs::path path)
{
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// The permission bits a new file gets by default: 0666 less the umask.
mode_t default_mode() noexcept
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

output_file::~output_file()
{
    discard();
}

bool output_file::open(const std::string& path)
{
    const fs::path target = followed_links(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    target_ = target.string();
    // An existing output must be writable as it is, replaced or not.
    int in_place = -1;
    if (exists && S_ISREG(existing.st_mode)) {
        in_place = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (in_place < 0)
            return false;
    }
    if (!exists || (S_ISREG(existing.st_mode) && existing.st_nlink == 1)) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::string name(1, '.');
        name.append(target.filename().string()).append(".qorvalen-XXXXXX");
        std::string pattern = (folder / name).string();
        signals_held held;
        const int descriptor = mkstemp(pattern.data());
        if (descriptor >= 0) {
            fchmod(descriptor, exists ? existing.st_mode & 07777 : default_mode());
            if (exists && fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
                // Another owner cannot be kept by this user; the new file is its own.
            }
            if (in_place >= 0)
                ::close(in_place);
            descriptor_ = descriptor;
            replacement_ = pattern;
            pending_replacement.store(replacement_.c_str());
            return true;
        }
    }
    // In place: the output itself, emptied only when the writing begins.
    descriptor_ = in_place >= 0 ? in_place : ::open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return descriptor_ >= 0;
}

void output_file::begin() noexcept
{
    struct stat status {};
    if (replacement_.empty() && fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) &&
        ftruncate(descriptor_, 0) != 0) {
        // A file that cannot be emptied is written over from its start.
    }
}

bool output_file::commit()
{
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    if (replacement_.empty())
        return closed;
    signals_held held;
    const bool renamed = closed && rename(replacement_.c_str(), target_.c_str()) == 0;
    const int error = errno;
    if (!renamed)
        unlink(replacement_.c_str());
    pending_replacement.store(nullptr);
    replacement_.clear();
    errno = error;
    return renamed;
}

void output_file::discard() noexcept
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (replacement_.empty())
        return;
    signals_held held;
    unlink(replacement_.c_str());
    pending_replacement.store(nullptr);
    replacement_.clear();
}

void remove_replacement_on_signals()
{
    for (const int signal_number : handled_signals) {
        struct sigaction action {};
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler == SIG_IGN && signal_number != SIGPIPE)
            continue;
        action.sa_handler = remove_and_end;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal_number, &action, nullptr);
    }
}

} // namespace qorvalen
