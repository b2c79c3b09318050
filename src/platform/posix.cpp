// platform/: the calls into a POSIX system (Linux).

#include "platform/platform.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/faults.hpp"

namespace qorvalen::platform {

namespace {

file_status status_from(const struct stat& status) noexcept
{
    file_status result;
    result.kind = S_ISREG(status.st_mode)    ? file_kind::regular
                  : S_ISDIR(status.st_mode)  ? file_kind::folder
                  : S_ISFIFO(status.st_mode) ? file_kind::pipe
                                             : file_kind::other;
    result.size = static_cast<std::int64_t>(status.st_size);
    result.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    result.device = static_cast<std::uint64_t>(status.st_dev);
    result.file = static_cast<std::uint64_t>(status.st_ino);
    result.links = static_cast<std::uint64_t>(status.st_nlink);
    return result;
}

} // namespace

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

#ifdef QORVALEN_FAULT_INJECTION
namespace {

// A second descriptor of the file open on descriptor, for writing.
int open_again_for_writing(int descriptor) noexcept
{
    return ::open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_WRONLY | O_CLOEXEC);
}

// Changes a regular input being read where the test build is to, as another
// process would: moves the time of its last write on by a nanosecond, its
// bytes kept, or adds a line end to it, that time kept.
void change_input_on_purpose(int descriptor) noexcept
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const bool retime = fault_for(faulty_call::retime).happens;
    const bool grow = fault_for(faulty_call::grow).happens;
    if (!retime && !grow)
        return;
    timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    if (retime && ++times[1].tv_nsec == 1'000'000'000)
        times[1] = {times[1].tv_sec + 1, 0};
    if (grow) {
        const int writable = open_again_for_writing(descriptor);
        if (writable >= 0) {
            (void)pwrite(writable, "\n", 1, status.st_size);
            ::close(writable);
        }
    }
    futimens(descriptor, times);
}

} // namespace
#endif

int standard_input() noexcept
{
    return STDIN_FILENO;
}

int standard_output() noexcept
{
    return STDOUT_FILENO;
}

result<int> open_for_reading(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return failure_of("open", path);
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return failure_of("open", path, EISDIR);
    }
    return descriptor;
}

result<std::size_t> read_some(int descriptor, char* bytes, std::size_t size, std::int64_t offset) noexcept
{
    if (fails_on_purpose(faulty_call::read))
        return failure_of("read", {});
    size = read_size(size);
#ifdef QORVALEN_FAULT_INJECTION
    change_input_on_purpose(descriptor);
#endif
    for (;;) {
        const long got = offset >= 0 ? static_cast<long>(pread(descriptor, bytes, size, offset))
                                     : static_cast<long>(::read(descriptor, bytes, size));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return failure_of("read", {});
    }
}

namespace {

// The stretches of files shown in memory, for the handler of SIGBUS, which
// a page the file lost raises when it is read. A slot is free while its
// start is 0.
struct shown_stretch {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> lost{false};
};
constexpr std::size_t most_shown = 256;
shown_stretch shown[most_shown];
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free);

// Puts pages of zeros over the rest of the shown stretch that a lost page
// is in, and notes the loss. A SIGBUS elsewhere, or one sent by a process
// rather than raised by a fault, ends the process as it would have. Calls
// only async-signal-safe functions.
extern "C" void cover_lost_page(int, siginfo_t* info, void*)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const bool raised_by_a_fault = info->si_code > 0;
    for (shown_stretch& stretch : shown) {
        const std::uintptr_t start = stretch.start.load();
        const std::size_t size = stretch.size.load();
        if (!raised_by_a_fault || start == 0 || at - start >= size)
            continue;
        const std::uintptr_t page = at & ~(static_cast<std::uintptr_t>(page_size()) - 1);
        if (mmap(reinterpret_cast<void*>(page), start + size - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        stretch.lost.store(true);
        return;
    }
    // Held while the handler runs, it comes as soon as the handler returns.
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
}

shown_stretch* stretch_shown_from(const char* start) noexcept
{
    for (shown_stretch& stretch : shown)
        if (stretch.start.load() == reinterpret_cast<std::uintptr_t>(start))
            return &stretch;
    return nullptr;
}

void cover_lost_pages() noexcept
{
    (void)page_size(); // known before the handler asks
    struct sigaction action {};
    action.sa_sigaction = cover_lost_page;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &action, nullptr);
}

// Whether the system lacks the call that asks for a stretch's pages after
// it was mapped; then they are asked for as it is mapped.
std::atomic<bool> no_populate_call{false};

// Asks for the pages of a stretch just mapped in one call rather than a
// fault each. Large pages first: the pages the file reads from the disk
// then come in 2 MiB pieces, which a stretch over them maps as one page.
void populate_shown(void* start, std::size_t size) noexcept
{
#ifdef MADV_HUGEPAGE
    madvise(start, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_READ
    if (madvise(start, size, MADV_POPULATE_READ) == 0 || errno != EINVAL)
        return;
#endif
    no_populate_call.store(true);
}

} // namespace

result<const char*> map_file(int descriptor, std::int64_t offset, std::size_t size) noexcept
{
    static const bool covered = (cover_lost_pages(), true);
    (void)covered;
    if (fails_on_purpose(faulty_call::read))
        return failure_of("read", {});
    shown_stretch* slot = nullptr;
    for (shown_stretch& stretch : shown)
        if (std::uintptr_t free = 0; stretch.start.compare_exchange_strong(free, 1)) { // taken, not yet shown
            slot = &stretch;
            break;
        }
    if (slot == nullptr)
        return failure_of("read", {}, ENOMEM);
    const bool populate_while_mapping = no_populate_call.load();
    void* start = mmap(nullptr, size, PROT_READ, MAP_SHARED | (populate_while_mapping ? MAP_POPULATE : 0),
                       descriptor, static_cast<off_t>(offset));
    if (start == MAP_FAILED) {
        const failure failed = failure_of("read", {});
        slot->start.store(0);
        return failed;
    }
    if (!populate_while_mapping)
        populate_shown(start, size);
    slot->size.store(size);
    slot->start.store(reinterpret_cast<std::uintptr_t>(start));
#ifdef QORVALEN_FAULT_INJECTION
    if (fault_for(faulty_call::shrink).happens) {
        const int writable = open_again_for_writing(descriptor);
        if (writable >= 0) {
            (void)ftruncate(writable, static_cast<off_t>(offset));
            ::close(writable);
        }
    }
    change_input_on_purpose(descriptor);
#endif
    return static_cast<const char*>(start);
}

std::optional<failure> mapped_bytes_lost(const char* start) noexcept
{
    const shown_stretch* stretch = stretch_shown_from(start);
    if (stretch != nullptr && stretch->lost.load())
        return lost_bytes_failure();
    return std::nullopt;
}

std::optional<failure> unmap_file(const char* start, std::size_t size) noexcept
{
    std::optional<failure> lost;
    if (shown_stretch* stretch = stretch_shown_from(start)) {
        lost = mapped_bytes_lost(start);
        stretch->size.store(0);
        stretch->lost.store(false);
        stretch->start.store(0);
    }
    munmap(const_cast<char*>(start), size);
    return lost;
}

std::size_t map_granularity() noexcept
{
    return page_size();
}

std::size_t page_size() noexcept
{
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void widen_pipe(int descriptor) noexcept
{
#ifdef F_SETPIPE_SZ
    // 1 MiB, the most an unprivileged process may ask for by default; a
    // refusal leaves the pipe as it was.
    fcntl(descriptor, F_SETPIPE_SZ, 1 << 20);
#else
    (void)descriptor;
#endif
}

bool wait_for_input(int descriptor, int milliseconds) noexcept
{
    pollfd waiting{descriptor, POLLIN, 0};
    const int ready = poll(&waiting, 1, milliseconds);
    // A signal that breaks the wait off counts as the time being up; any
    // other failure is left to the read, which reports it.
    return ready > 0 || (ready < 0 && errno != EINTR);
}

void close(int descriptor) noexcept
{
    ::close(descriptor);
}

file_status status_of(int descriptor) noexcept
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 ? status_from(status) : file_status{};
}

file_status status_of(const std::string& path) noexcept
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status_from(status) : file_status{};
}

result<std::string> follow_links(const std::string& path)
{
    // As many links as the system follows in one path.
    constexpr int max_links = 40;
    if (path.empty())
        return failure_of("open", path, ENOENT);
    std::string target = path;
    std::string link; // the link whose text gave target
    for (int hop = 0;; ++hop) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0) {
            // A name not taken yet; or the text of a descriptor's link, which
            // names a pipe or socket as "pipe:[N]": its file, which has no
            // path, is reached through the link alone.
            if (!link.empty() && ::stat(link.c_str(), &status) == 0)
                target = link;
            return target;
        }
        if (!S_ISLNK(status.st_mode))
            return target; // the file itself
        if (hop == max_links)
            return failure_of("open", path, ELOOP);
        std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + PATH_MAX);
        const ssize_t length = readlink(target.c_str(), text.data(), text.size());
        if (length < 0)
            return failure_of("open", path);
        const std::string next(text.data(), static_cast<std::size_t>(length));
        link = target;
        target = next.front() == '/' ? next : folder_of(target) + "/" + next;
    }
}

std::optional<failure> write_all(int descriptor, const char* bytes, std::size_t count) noexcept
{
    if (fails_on_purpose(faulty_call::write))
        return failure_of("write", {});
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return failure_of("write", {});
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

namespace {

// The descriptor open() gave, or the "open" failure of path it reports.
result<int> opened(int descriptor, const std::string& path)
{
    if (descriptor < 0)
        return failure_of("open", path);
    return descriptor;
}

} // namespace

result<int> open_for_writing(const std::string& path)
{
    return opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC), path);
}

result<int> open_or_create_for_writing(const std::string& path)
{
    return opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), path);
}

std::optional<failure> empty_file(int descriptor) noexcept
{
    if (fails_on_purpose(faulty_call::truncate) || ftruncate(descriptor, 0) != 0)
        return failure_of("open", {});
    return std::nullopt;
}

std::string file_name_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// The end of a new file's name that makes it unique, replaced when the
// name is taken.
constexpr std::string_view unique = "XXXXXX";

// The bytes a name in the folder may have: the folder's limit, which is 255
// on most file systems, or 255 where it cannot be told.
std::size_t longest_name_in(const std::string& folder) noexcept
{
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<std::size_t>(longest > 0 ? longest : 255);
}

// Where a new file's name is taken: its folder, the start of its name cut
// short where the folder's names would be too long, then the unique end.
std::string new_file_pattern(const std::string& path, const std::string& name_start)
{
    const std::string folder = folder_of(path);
    const std::size_t room = longest_name_in(folder) - unique.size();
    return folder + "/" + name_start.substr(0, room) + std::string(unique);
}

// The link that reaches an open file, named or not.
std::string link_of(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// The errors of a file system that makes no file without a name (NFS, CIFS,
// vfat, exfat, some overlay and FUSE ones), or of a kernel that knows no
// O_TMPFILE.
bool makes_no_unnamed_file(int error) noexcept
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A name drawn for a new file beside path, its unique end at random; one
// taken already is drawn again, at most this often.
constexpr int name_draws = 100;
std::string drawn_name(const std::string& path, const std::string& name_start, std::mt19937& random)
{
    std::string name = new_file_pattern(path, name_start);
    for (std::size_t at = name.size() - unique.size(); at < name.size(); ++at)
        name[at] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 62];
    return name;
}

} // namespace

std::optional<failure> name_fits_folder(const std::string& path)
{
    if (file_name_of(path).size() <= longest_name_in(folder_of(path)))
        return std::nullopt;
    return failure_of("open", path, ENAMETOOLONG);
}

result<int> create_file_beside(const std::string& path, const std::string& name_start, bool replaces,
                               std::string& created)
{
    if (fails_on_purpose(faulty_call::create))
        return failure_of("open", path);
    // The system takes the umask, or the folder's default access list, from
    // the mode as it makes the file.
    const mode_t mode = replaces ? 0600 : 0666;
    // Without a name, which the file is given when the table is whole, so
    // that a run killed before leaves nothing; it is named through its link
    // in /proc, without which it could not be.
    const int unnamed = fails_on_purpose(faulty_call::unnamed_create)
                            ? -1
                            : ::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        if (access(link_of(unnamed).c_str(), F_OK) == 0) {
            created.clear();
            return unnamed;
        }
        ::close(unnamed);
    } else if (!makes_no_unnamed_file(errno)) {
        return failure_of("open", path);
    }
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < name_draws; ++attempt) {
        const std::string name = drawn_name(path, name_start, random);
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            created = name;
            return descriptor;
        }
        if (errno != EEXIST)
            return failure_of("open", path);
    }
    return failure_of("open", path, EEXIST);
}

std::optional<failure> keep_new_file(int descriptor, const std::string& path, const std::string& name_start,
                                     std::string& created)
{
    if (!created.empty())
        return std::nullopt;
    // linkat cannot replace a name: one taken meanwhile is drawn again.
    // AT_EMPTY_PATH would need a privilege; the link in /proc does not.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < name_draws; ++attempt) {
        const std::string name = drawn_name(path, name_start, random);
        if (linkat(AT_FDCWD, link_of(descriptor).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            created = name;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return failure_of("replace", path);
    }
    return failure_of("replace", path, EEXIST);
}

void copy_file_attributes(int from_descriptor, int to_descriptor) noexcept
{
    struct stat status {};
    if (fstat(from_descriptor, &status) != 0)
        return;
    if (fchown(to_descriptor, status.st_uid, status.st_gid) != 0) {
        // Another owner cannot be given by this user; the new file is its own.
    }
    fchmod(to_descriptor, status.st_mode & 07777);
    // The extended attributes, the access control lists among them, one by
    // one: those this user may not set (another's security labels, say) are
    // left out.
    const ssize_t names_size = flistxattr(from_descriptor, nullptr, 0);
    if (names_size <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(names_size));
    const ssize_t listed = flistxattr(from_descriptor, names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = fgetxattr(from_descriptor, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(from_descriptor, name, value.data(), value.size());
        if (got >= 0)
            fsetxattr(to_descriptor, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

void start_writing_to_disk(int descriptor, std::int64_t offset, std::int64_t length) noexcept
{
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)descriptor, (void)offset, (void)length;
#endif
}

std::optional<failure> flush_to_disk(int descriptor) noexcept
{
    if (fails_on_purpose(faulty_call::flush) || fsync(descriptor) != 0)
        return failure_of("write", {});
    return std::nullopt;
}

void flush_folder_of(const std::string& path) noexcept
{
    const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    fsync(folder);
    ::close(folder);
}

std::optional<failure> close_written(int descriptor) noexcept
{
    if (fails_on_purpose(faulty_call::close)) {
        const failure failed = failure_of("write", {});
        ::close(descriptor);
        return failed;
    }
    if (::close(descriptor) != 0)
        return failure_of("write", {});
    return std::nullopt;
}

bool may_replace(const std::string& path) noexcept
{
    // The sticky bit keeps a file's name for its owner, the folder's owner
    // and the administrator, who alone may remove or replace it.
    struct stat folder {};
    if (::stat(folder_of(path).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0)
        return true;
    const uid_t user = geteuid();
    struct stat file {};
    return user == 0 || user == folder.st_uid || (::stat(path.c_str(), &file) == 0 && user == file.st_uid);
}

std::optional<failure> replace_file(const std::string& from, const std::string& to)
{
    if (fails_on_purpose(faulty_call::rename) || rename(from.c_str(), to.c_str()) != 0)
        return failure_of("replace", to);
    return std::nullopt;
}

void remove_file(const char* path) noexcept
{
    unlink(path);
}

bool open_closed_standard_descriptors() noexcept
{
    bool output_closed = false;
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY); // takes the lowest number
            output_closed = output_closed || descriptor == STDOUT_FILENO;
        }
    return output_closed;
}

bool is_terminal(int descriptor) noexcept
{
    return isatty(descriptor) != 0;
}

bool is_terminal(std::FILE* stream) noexcept
{
    return is_terminal(fileno(stream));
}

int usable_processors() noexcept
{
    cpu_set_t usable;
    return sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
}

std::string error_text(int error)
{
    return std::strerror(error);
}

bool suggests_windows_commands() noexcept
{
    return false;
}

std::string name_as_stored(std::string_view path)
{
    return std::string(path);
}

std::vector<std::string> command_line(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_console() noexcept
{
    // A POSIX console takes the bytes as they are.
}

void end_if_console_pipe_broken(std::FILE*, const run_ending&) noexcept
{
    // SIGPIPE has ended the run already, removing the new file.
}

namespace {

// The file to remove when a signal ends the run; null when there is none.
// A lock-free atomic is safe to read in a signal handler.
std::atomic<const char*> file_to_remove{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// The signals sent to end the process, by others or by its limits, that can
// be caught, but SIGXFSZ: left as it is, it makes a too-large write fail.
// The faults of the process itself (SIGSEGV and its kin) are left to the
// system and to the sanitizers that report them.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR};

// Removes the file, then ends the process by the signal as if it had not
// been caught. Calls only async-signal-safe functions.
extern "C" void remove_and_end(int signal_number)
{
    if (const char* path = file_to_remove.load())
        unlink(path);
    std::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

sigset_t ending_signal_set() noexcept
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : ending_signals)
        sigaddset(&set, signal_number);
    return set;
}

} // namespace

void leave_ending_signals_to_the_main_thread() noexcept
{
    const sigset_t set = ending_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void remove_file_on_ending_signals(const run_ending&, std::FILE*)
{
    // A signal ends the run, with the status a shell shows for it.
    for (const int signal_number : ending_signals) {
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

void set_file_to_remove(const char* path) noexcept
{
    file_to_remove.store(path);
}

ending_signals_held::ending_signals_held() noexcept
{
    static_assert(sizeof(sigset_t) <= sizeof before_);
    const sigset_t held = ending_signal_set();
    sigprocmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(before_));
}

ending_signals_held::~ending_signals_held()
{
    sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(before_), nullptr);
}

} // namespace qorvalen::platform
