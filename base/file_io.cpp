#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "base/encoding.h"
#include "base/time_util.h"

namespace base {
namespace {

// The key under which writers of one file meet: the same file reached through "a/../b", a
// relative path or a symbolic link to its folder gives the same key.
std::string LockKey(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path key = std::filesystem::weakly_canonical(path, error);
  if (error) key = std::filesystem::absolute(path, error).lexically_normal();
  if (error) key = path.lexically_normal();
  return key.string();
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  bool Close() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kSuffixLength = 12;

std::string RandomSuffix() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix;
  for (std::uint64_t value = ThreadRandomEngine()(); suffix.size() < kSuffixLength; value >>= 4) {
    suffix += kDigits[value & 0xF];
  }
  return suffix;
}

std::string TemporaryName(const std::filesystem::path& target) {
  return "." + target.filename().string() + std::string(kTemporaryMark) + RandomSuffix();
}

// The form TemporaryName gives: ".", a non-empty name, the mark and the random suffix.
bool IsTemporaryName(std::string_view name) {
  const std::size_t tail = kTemporaryMark.size() + kSuffixLength;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  return name.substr(name.size() - tail, kTemporaryMark.size()) == kTemporaryMark &&
         std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Creates a new temporary file beside the target; mode 0666 less the umask, like any new file.
// Returns the open descriptor (or -1) and sets `temporary` to the file's path.
int CreateTemporaryBeside(const std::filesystem::path& target, mode_t mode,
                          std::filesystem::path& temporary) {
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder / TemporaryName(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  return -1;
}

void SyncFolder(const std::filesystem::path& folder) {
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// `forced_mode` is applied whatever the old file's mode was; otherwise an existing file keeps
// its mode and a new one gets 0666 less the umask.
bool WriteAtomically(const std::filesystem::path& path, std::string_view bytes,
                     std::optional<mode_t> forced_mode) {
  if (path.filename().empty()) return false;
  struct stat old_file {};
  const bool existed = ::stat(path.c_str(), &old_file) == 0;
  if (existed && S_ISDIR(old_file.st_mode)) return false;

  std::filesystem::path temporary;
  FileDescriptor fd(CreateTemporaryBeside(path, forced_mode.value_or(0666), temporary));
  if (!fd.valid()) return false;
  bool ok = true;
  if (forced_mode) {
    ok = ::fchmod(fd.get(), *forced_mode) == 0;
  } else if (existed) {
    ok = ::fchmod(fd.get(), old_file.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(path.parent_path());
  return true;
}

struct ReadObserverSlot {
  std::mutex mutex;
  std::shared_ptr<const ReadObserver> observer;
  std::atomic<bool> set{false};  // lets every read outside tests pass without the mutex
};

ReadObserverSlot& TheReadObserverSlot() {
  static auto* const slot = new ReadObserverSlot;  // never freed: readers may outlive statics
  return *slot;
}

// Called without the slot's lock held, so that an observer may read files itself.
std::shared_ptr<const ReadObserver> CurrentReadObserver() {
  ReadObserverSlot& slot = TheReadObserverSlot();
  if (!slot.set.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard lock(slot.mutex);
  return slot.observer;
}

// What a read found: the bytes, no file, a file that exists but could not be read, or one larger
// than the reader takes.
enum class ReadState { kRead, kMissing, kUnreadable, kTooLarge };
struct FileRead {
  ReadState state = ReadState::kMissing;
  std::string bytes;  // empty unless kRead
};

FileRead ReadFile(const std::filesystem::path& path,
                  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max()) {
  const FileRead unreadable{ReadState::kUnreadable, {}};
  const FileRead too_large{ReadState::kTooLarge, {}};
  try {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT ? FileRead{ReadState::kMissing, {}} : unreadable;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) return unreadable;
    FileRead read{ReadState::kRead, {}};
    if (S_ISREG(info.st_mode)) {
      // The size as the 64-bit number it is: a file too large is refused before its first byte.
      if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return too_large;
      read.bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
      if (count < 0) {
        if (errno == EINTR) continue;
        return unreadable;
      }
      if (count == 0) break;
      // A file that grows while read, or one that tells no size (a device, a pipe).
      if (static_cast<std::uint64_t>(count) > max_bytes - read.bytes.size()) return too_large;
      read.bytes.append(buffer, static_cast<std::size_t>(count));
    }
    if (const std::shared_ptr<const ReadObserver> observer = CurrentReadObserver();
        observer && !(*observer)(path))
      return unreadable;
    return read;
  } catch (...) {
    return unreadable;
  }
}

}  // namespace

std::mutex& LockForPath(const std::filesystem::path& path) {
  // Process-wide on purpose: every writer of a file must meet at the same mutex. Never freed,
  // so a thread still writing while the program exits never holds a destroyed mutex.
  struct LockTable {
    std::mutex mutex;
    std::map<std::string, std::mutex> locks;
  };
  static auto* const table = new LockTable;
  const std::string key = LockKey(path);
  std::lock_guard guard(table->mutex);
  return table->locks[key];  // map nodes never move, so the reference stays valid
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  FileRead read = ReadFile(path);
  if (read.state != ReadState::kRead) return std::nullopt;
  return std::move(read.bytes);
}

SizedFileRead ReadFileBytesUpTo(const std::filesystem::path& path, std::uint64_t max_bytes) {
  FileRead read = ReadFile(path, max_bytes);
  switch (read.state) {
    case ReadState::kRead:
      return {SizedFileRead::Outcome::kRead, std::move(read.bytes)};
    case ReadState::kTooLarge:
      return {SizedFileRead::Outcome::kTooLarge, {}};
    default:
      return {SizedFileRead::Outcome::kUnreadable, {}};
  }
}

void SetReadObserverForTesting(ReadObserver observer) {
  ReadObserverSlot& slot = TheReadObserverSlot();
  std::lock_guard lock(slot.mutex);
  slot.observer = observer ? std::make_shared<const ReadObserver>(std::move(observer)) : nullptr;
  slot.set.store(slot.observer != nullptr, std::memory_order_release);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  try {
    return WriteAtomically(path, bytes, std::nullopt);
  } catch (...) {
    return false;
  }
}

bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  try {
    return WriteAtomically(path, bytes, 0600);
  } catch (...) {
    return false;
  }
}

void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  try {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!IsTemporaryName(it->path().filename().string())) continue;
      std::error_code ignored;
      if (it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
        std::filesystem::remove(it->path(), ignored);
      }
    }
  } catch (...) {
    // What could not be removed now is tried again at the next start.
  }
}

std::string GbkFileText(std::string_view bytes) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";  // also what GB18030's mark decodes to
  if (bytes.starts_with(kUtf8Mark)) {
    bytes.remove_prefix(kUtf8Mark.size());
    // Text after the mark that is no UTF-8 came from a writer that added the mark to GB18030.
    if (SanitizeUtf8(bytes) == bytes) return std::string(bytes);
  }
  std::string text = Gb18030ToUtf8(bytes);
  if (std::string_view(text).starts_with(kUtf8Mark)) text.erase(0, kUtf8Mark.size());
  return text;
}

std::optional<std::string> ReadGbkTextFile(const std::filesystem::path& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return GbkFileText(*bytes);
}

std::optional<std::string> ReadFileToRewrite(const std::filesystem::path& path) {
  FileRead read = ReadFile(path);
  if (read.state == ReadState::kUnreadable) {
    std::fprintf(stderr, "qinglan: %s exists but cannot be read; it is not written over\n",
                 path.c_str());
    return std::nullopt;
  }
  return std::move(read.bytes);
}

std::optional<std::string> ReadGbkTextFileToRewrite(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = ReadFileToRewrite(path);
  if (!bytes) return std::nullopt;
  return GbkFileText(*bytes);
}

bool WriteGbkTextFileAtomically(const std::filesystem::path& path, std::string_view utf8_text) {
  return WriteFileAtomically(path, Utf8ToGb18030(utf8_text));
}

}  // namespace base
