// platform/: the calls into Windows, for the MinGW-w64 build. Descriptors
// are the C runtime's, always in binary mode: the table's own text-mode
// rules are the tool's, the same bytes on every system. Paths and arguments
// are UTF-8 inside the tool and wide at the system's calls.

#include "platform/platform.hpp"

// windows.h first: the other system headers need its types.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <random>
#include <vector>

#include "platform/faults.hpp"

namespace qorvalen::platform {

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string utf8(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    return result;
}

// A path as the wide calls take it: in full (ReplaceFileW, for one, takes no
// other), in the \\?\ form when it is longer than the 260 characters the
// plain form allows. Device names (NUL, CON) become the device's full name.
std::wstring system_path(const std::string& path)
{
    const std::wstring plain = wide(path);
    if (plain.empty() || plain.rfind(L"\\\\?\\", 0) == 0)
        return plain;
    const DWORD length = GetFullPathNameW(plain.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return plain;
    std::wstring full(length, L'\0');
    GetFullPathNameW(plain.c_str(), length, full.data(), nullptr);
    full.resize(wcslen(full.c_str()));
    if (full.size() < MAX_PATH - 12 || full.rfind(L"\\\\.\\", 0) == 0)
        return full; // short enough, or a device
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Sets errno from the last Windows error, to the error a POSIX system gives
// for the same reason, so that messages name it as they do there.
void set_errno_from_system() noexcept
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        errno = ENOENT;
        break;
    case ERROR_DIRECTORY:
        errno = ENOTDIR;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        errno = EACCES;
        break;
    case ERROR_WRITE_PROTECT:
        errno = EROFS;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        errno = EBUSY;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_FILE_TOO_LARGE:
        errno = EFBIG;
        break;
    case ERROR_NOT_SAME_DEVICE:
        errno = EXDEV;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:            // the pipe's reader has closed it
    case ERROR_PIPE_NOT_CONNECTED: // so Wine says it of a POSIX pipe
        errno = EPIPE;
        break;
    default:
        errno = EIO;
    }
}

// The failure of the Windows call just made, as a POSIX system names it.
failure system_failure(const char* step, std::string file)
{
    set_errno_from_system();
    return failure_of(step, std::move(file));
}

HANDLE handle_of(int descriptor) noexcept
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

file_status status_from(HANDLE handle) noexcept
{
    file_status result;
    if (handle == INVALID_HANDLE_VALUE)
        return result;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        result.kind = file_kind::other;
        result.links = 1;
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        set_errno_from_system();
        return result;
    }
    result.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_kind::folder
                                                                                 : file_kind::regular;
    result.size = static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
    result.modified = static_cast<std::int64_t>((std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                                                information.ftLastWriteTime.dwLowDateTime);
    result.device = information.dwVolumeSerialNumber;
    result.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    result.links = information.nNumberOfLinks;
    return result;
}

// A runtime descriptor in binary mode for a handle, which it then owns; -1
// when the runtime has no room for one, the handle closed.
int descriptor_of(HANDLE handle, int flags) noexcept
{
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0)
        CloseHandle(handle);
    return descriptor;
}

// Opens a file with CreateFileW, shared as the runtime's _wopen shares it,
// so that a failure gives the system's reason: _wopen takes a file that
// another program holds for one this user may not open.
int open_file(const std::string& path, DWORD access, DWORD disposition, int flags) noexcept
{
    const HANDLE handle = CreateFileW(system_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_system();
        return -1;
    }
    return descriptor_of(handle, flags);
}

// Sets or clears the mark that deletes a file when its last handle closes.
bool mark_for_deletion(HANDLE handle, bool deleted) noexcept
{
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleted)};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

} // namespace

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

int standard_input() noexcept
{
    // Read as bytes, as every other input: the runtime's text mode would
    // turn CR LF into LF and end the input at a byte 26.
    _setmode(0, _O_BINARY);
    return 0;
}

int standard_output() noexcept
{
    return 1;
}

result<int> open_for_reading(const std::string& path)
{
    // A folder is refused as such; opening it would say only that access is
    // denied.
    if (status_of(path).kind == file_kind::folder)
        return failure_of("open", path, EISDIR);
    const int descriptor = open_file(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY);
    if (descriptor < 0)
        return failure_of("open", path);
    if (status_of(descriptor).kind == file_kind::folder) {
        _close(descriptor);
        return failure_of("open", path, EISDIR);
    }
    return descriptor;
}

// Files are read with ReadFile: a stretch shown in memory would gain little
// here over the system's copy.
result<const char*> map_file(int, std::int64_t, std::size_t) noexcept
{
    return failure_of("read", {}, ENOSYS);
}

std::optional<failure> mapped_bytes_lost(const char*) noexcept
{
    return std::nullopt;
}

std::optional<failure> unmap_file(const char*, std::size_t) noexcept
{
    return std::nullopt;
}

std::size_t map_granularity() noexcept
{
    return 64 * 1024;
}

std::size_t page_size() noexcept
{
    return 4096;
}

result<std::size_t> read_some(int descriptor, char* bytes, std::size_t size, std::int64_t offset) noexcept
{
    if (fails_on_purpose(faulty_call::read))
        return failure_of("read", {});
    size = read_size(size);
    const auto part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    if (offset < 0) {
        const int got = _read(descriptor, bytes, part);
        if (got < 0)
            return failure_of("read", {});
        return static_cast<std::size_t>(got);
    }
    // A read at an offset, which leaves other readers of the file alone.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle_of(descriptor), bytes, part, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF)
            return std::size_t{0};
        set_errno_from_system();
        return failure_of("read", {});
    }
    return static_cast<std::size_t>(got);
}

// A pipe's buffer is set by the program that makes it.
void widen_pipe(int) noexcept {}

bool wait_for_input(int descriptor, int milliseconds) noexcept
{
    const HANDLE handle = handle_of(descriptor);
    switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE:
        // A pipe has no handle to wait on: it is looked at every millisecond.
        for (int waited = 0;; ++waited) {
            DWORD bytes = 0;
            // A pipe whose writer is gone fails the peek: its end is there.
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &bytes, nullptr) || bytes > 0)
                return true;
            if (waited >= milliseconds)
                return false;
            Sleep(1);
        }
    case FILE_TYPE_CHAR:
        // Only a wait that timed out says no: a device that cannot be waited
        // on is read, as one thread reads it.
        return WaitForSingleObject(handle, static_cast<DWORD>(milliseconds)) != WAIT_TIMEOUT;
    default:
        return true;
    }
}

void close(int descriptor) noexcept
{
    _close(descriptor);
}

file_status status_of(int descriptor) noexcept
{
    return status_from(handle_of(descriptor));
}

file_status status_of(const std::string& path) noexcept
{
    const HANDLE handle = CreateFileW(system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_system();
        return {};
    }
    const file_status status = status_from(handle);
    CloseHandle(handle);
    return status;
}

result<std::string> follow_links(const std::string& path)
{
    if (path.empty())
        return failure_of("open", path, ENOENT);
    // Replacing a file keeps the links that name it on Windows as it is.
    return path;
}

std::optional<failure> write_all(int descriptor, const char* bytes, std::size_t count) noexcept
{
    if (fails_on_purpose(faulty_call::write))
        return failure_of("write", {});
    // WriteFile rather than the runtime's _write, which takes a write the
    // disk cuts short for a failure and guesses its errno (EINVAL for a full
    // disk under Wine): here the next write fails with the system's reason.
    const HANDLE handle = handle_of(descriptor);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &written, nullptr))
            return system_failure("write", {});
        if (written == 0) // nothing taken, yet no failure: a full disk, as the runtime takes it
            return failure_of("write", {}, ENOSPC);
        bytes += written;
        count -= written;
    }
    return std::nullopt;
}

namespace {

// Opens a file for writing as open_file() does, disposition saying whether
// it is made when missing. Returns its descriptor or its "open" failure.
result<int> open_to_write(const std::string& path, DWORD disposition)
{
    const int descriptor = open_file(path, GENERIC_WRITE, disposition, _O_WRONLY);
    if (descriptor < 0)
        return failure_of("open", path);
    return descriptor;
}

} // namespace

result<int> open_for_writing(const std::string& path)
{
    // A folder is refused as a POSIX system refuses it; a read-only file
    // can be neither written nor replaced, by any user: refused here,
    // before a conversion, also where the system would open it (Wine run
    // by root does).
    const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return failure_of("open", path, EISDIR);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return failure_of("open", path, EACCES);
    return open_to_write(path, OPEN_EXISTING);
}

result<int> open_or_create_for_writing(const std::string& path)
{
    return open_to_write(path, OPEN_ALWAYS);
}

std::optional<failure> empty_file(int descriptor) noexcept
{
    if (fails_on_purpose(faulty_call::truncate) || _chsize_s(descriptor, 0) != 0)
        return failure_of("open", {});
    return std::nullopt;
}

std::string file_name_of(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

namespace {

// The UTF-16 units a name in a folder may have: 255 on every file system
// Windows ships (NTFS, ReFS, exFAT, FAT's long names).
constexpr std::size_t longest_name = 255;

} // namespace

std::optional<failure> name_fits_folder(const std::string& path)
{
    if (wide(file_name_of(path)).size() <= longest_name)
        return std::nullopt;
    return failure_of("open", path, ENAMETOOLONG);
}

result<int> create_file_beside(const std::string& path, const std::string& name_start, bool,
                               std::string& created)
{
    // Its security is the folder's to give, as for any new file; ReplaceFileW
    // gives one that replaces a file that file's.
    if (fails_on_purpose(faulty_call::create))
        return failure_of("open", path);
    constexpr std::size_t unique_length = 6;
    const std::string start = name_start.substr(0, longest_name - unique_length);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = start;
        for (std::size_t at = 0; at < unique_length; ++at)
            name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const std::string candidate = folder_of(path) + "\\" + name;
        const HANDLE handle = CreateFileW(system_path(candidate).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return system_failure("open", path);
        }
        // Marked to be deleted when its handle closes, as it does at every end
        // of the process, a kill among them, until keep_new_file() takes the
        // mark away. FILE_FLAG_DELETE_ON_CLOSE could not be taken away.
        if (!mark_for_deletion(handle, true)) {
            const failure failed = system_failure("open", path);
            CloseHandle(handle);
            DeleteFileW(system_path(candidate).c_str());
            return failed;
        }
        const int descriptor = descriptor_of(handle, _O_WRONLY);
        if (descriptor < 0)
            return failure_of("open", path);
        created = candidate;
        return descriptor;
    }
    return failure_of("open", path, EEXIST);
}

std::optional<failure> keep_new_file(int descriptor, const std::string& path, const std::string&, std::string&)
{
    // Before it closes: a file whose deletion is pending cannot be opened by
    // name, as ReplaceFileW opens it.
    if (!mark_for_deletion(handle_of(descriptor), false))
        return system_failure("replace", path);
    return std::nullopt;
}

void copy_file_attributes(int, int) noexcept
{
    // ReplaceFileW gives the new file the old one's attributes and security.
}

// Windows has no call that starts a file's writing to disk without
// waiting for it; the flush at the end does it all.
void start_writing_to_disk(int, std::int64_t, std::int64_t) noexcept {}

std::optional<failure> flush_to_disk(int descriptor) noexcept
{
    if (fails_on_purpose(faulty_call::flush))
        return failure_of("write", {});
    if (!FlushFileBuffers(handle_of(descriptor)))
        return system_failure("write", {});
    return std::nullopt;
}

void flush_folder_of(const std::string&) noexcept
{
    // The replacement is written through to the disk (below).
}

std::optional<failure> close_written(int descriptor) noexcept
{
    if (fails_on_purpose(faulty_call::close)) {
        const failure failed = failure_of("write", {});
        _close(descriptor);
        return failed;
    }
    if (_close(descriptor) != 0)
        return failure_of("write", {});
    return std::nullopt;
}

bool may_replace(const std::string&) noexcept
{
    // A Windows folder has no sticky bit: who may write the file may replace it.
    return true;
}

std::optional<failure> replace_file(const std::string& from, const std::string& to)
{
    if (fails_on_purpose(faulty_call::rename))
        return failure_of("replace", to);
    const std::wstring source = system_path(from);
    const std::wstring target = system_path(to);
    // ReplaceFileW for an existing output, as it keeps the old file's
    // attributes and security (ACLs); MoveFileExW for a new one, written
    // through to the disk. A file another program holds open for a moment
    // (a virus scanner) is tried again a few times.
    for (int attempt = 0;; ++attempt) {
        const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool replaced =
            exists ? ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                  nullptr) != 0
                   : MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (replaced)
            return std::nullopt;
        const DWORD error = GetLastError();
        if (attempt >= 5 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
                             error != ERROR_UNABLE_TO_REMOVE_REPLACED && error != ERROR_LOCK_VIOLATION)) {
            SetLastError(error);
            return system_failure("replace", to);
        }
        Sleep(100);
    }
}

void remove_file(const char* path) noexcept
{
    DeleteFileW(system_path(path).c_str());
}

bool open_closed_standard_descriptors() noexcept
{
    bool output_closed = false;
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (_get_osfhandle(descriptor) == -1) {
            _wopen(L"NUL", descriptor == 0 ? _O_RDONLY : _O_WRONLY);
            output_closed = output_closed || descriptor == 1;
        }
    return output_closed;
}

bool is_terminal(int descriptor) noexcept
{
    DWORD mode = 0;
    return GetConsoleMode(handle_of(descriptor), &mode) != 0;
}

bool is_terminal(std::FILE* stream) noexcept
{
    return is_terminal(_fileno(stream));
}

int usable_processors() noexcept
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return std::popcount(static_cast<std::uint64_t>(process));
}

std::string error_text(int error)
{
    return std::strerror(error);
}

bool suggests_windows_commands() noexcept
{
    return true;
}

std::string name_as_stored(std::string_view path)
{
    // The \\?\ form is taken as it is written.
    if (path.starts_with("\\\\?\\"))
        return std::string(path);
    const std::size_t separator = path.find_last_of("/\\:");
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    std::size_t end = path.size();
    while (end > start && (path[end - 1] == '.' || path[end - 1] == ' '))
        --end;
    // A last part of dots alone ("..") names a folder, and stays.
    return std::string(path.substr(0, end > start ? end : path.size()));
}

std::vector<std::string> command_line(int argc, char** argv)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (words == nullptr) {
        arguments.assign(argv, argv + argc);
        return arguments;
    }
    for (int word = 0; word < count; ++word)
        arguments.push_back(utf8(words[word]));
    LocalFree(words);
    return arguments;
}

void prepare_console() noexcept
{
    // Names and texts are UTF-8 inside the tool, and so shown on a console.
    SetConsoleOutputCP(CP_UTF8);
}

namespace {

std::atomic<const char*> file_to_remove{nullptr};
std::mutex ending_lock; // held while the file to remove and the disk change together
run_ending interrupted_ending; // set before the handler below is
std::FILE* interrupted_console = stdout; // where it says its closing words

// Says the closing words of a run on the console and ends it with its
// status. The process ends here: the main thread may be waiting in a read,
// and Windows ends the process anyway when a close event's handler returns.
[[noreturn]] void end_as(const run_ending& ending, std::FILE* console) noexcept
{
    say_closing_words(ending, console);
    std::fflush(console);
    ExitProcess(static_cast<UINT>(ending.status));
}

// Ctrl-C, Ctrl-Break and a closed console window remove the new file and end
// the run as an interrupted one ends.
BOOL WINAPI remove_and_end_on_control(DWORD)
{
    std::lock_guard<std::mutex> held(ending_lock);
    if (const char* path = file_to_remove.load())
        DeleteFileW(system_path(path).c_str());
    end_as(interrupted_ending, interrupted_console);
}

extern "C" void remove_and_abort(int signal_number)
{
    if (const char* path = file_to_remove.load())
        DeleteFileW(system_path(path).c_str());
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

// The console's control events come on a thread of their own whatever the
// others do.
void leave_ending_signals_to_the_main_thread() noexcept {}

void remove_file_on_ending_signals(const run_ending& interrupted, std::FILE* console)
{
    interrupted_ending = interrupted;
    interrupted_console = console;
    SetConsoleCtrlHandler(remove_and_end_on_control, TRUE);
    std::signal(SIGABRT, remove_and_abort);
    std::signal(SIGTERM, remove_and_abort);
}

void set_file_to_remove(const char* path) noexcept
{
    file_to_remove.store(path);
}

void end_if_console_pipe_broken(std::FILE* console, const run_ending& closed) noexcept
{
    // No SIGPIPE here: a closed pipe makes the write fail. The run ends as
    // it does on POSIX, the new file removed.
    if (std::ferror(console) && (errno == EPIPE || errno == EINVAL)) {
        if (const char* path = file_to_remove.load())
            DeleteFileW(system_path(path).c_str());
        end_as(closed, console);
    }
}

ending_signals_held::ending_signals_held() noexcept
{
    ending_lock.lock();
}

ending_signals_held::~ending_signals_held()
{
    ending_lock.unlock();
}

} // namespace qorvalen::platform
