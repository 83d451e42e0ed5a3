#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The lock shared by every writer of one file (the same path always gives the same mutex).
// Read-modify-write of a file holds it for the whole step.
[[nodiscard]] std::mutex& LockForPath(const std::filesystem::path& path);

// The file's bytes; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// The bytes of a file no larger than `max_bytes`. The size is looked at before a byte is read, so
// a file too large costs neither memory nor time; one that grows past it while read is refused
// too.
struct SizedFileRead {
  enum class Outcome { kRead, kTooLarge, kUnreadable };  // kUnreadable also for a missing file
  Outcome outcome = Outcome::kUnreadable;
  std::string bytes;  // empty unless kRead
};
[[nodiscard]] SizedFileRead ReadFileBytesUpTo(const std::filesystem::path& path,
                                              std::uint64_t max_bytes);

// The bytes of a file about to be rewritten: empty for a missing file, which the writer then
// creates; nullopt for one that exists but cannot be read (no permission, a folder in its place,
// a read error), which is said on stderr: its empty reading is no empty file, and writing over
// it would lose what it holds.
[[nodiscard]] std::optional<std::string> ReadFileToRewrite(const std::filesystem::path& path);

// For tests: called on the reading thread after each file's bytes are read (by every reader
// here), with the file's path, before the read returns; returning false makes the read fail as
// a read error does. A test acts through it at the moment between a writer's read and its
// write, or gives a file that cannot be read also when it runs as root. None outside tests.
using ReadObserver = std::function<bool(const std::filesystem::path&)>;
void SetReadObserverForTesting(ReadObserver observer);

// Writes the bytes to a temporary file beside the target and renames it over the target, so a
// reader sees the old file or the new one, never half of one; a failure leaves the old file.
// The caller holds LockForPath(path) when others may write the same file.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same for a file holding secrets: the new file has mode 0600 from its first byte on,
// whatever the old one had.
bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporaries that an atomic write leaves when the process dies before its rename
// (".NAME.tmp-" and twelve hexadecimal digits), in the folder and every folder below it. Only
// regular files of exactly that form go; links are neither followed nor removed. Run at start,
// before anything writes, so that no write in progress loses its file.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// Text files the program shares with its earlier versions are GB18030 on disk (byte-identical
// to GBK for every GBK character) and UTF-8 inside the program.
[[nodiscard]] std::optional<std::string> ReadGbkTextFile(const std::filesystem::path& path);
// The same for a file about to be rewritten, as ReadFileToRewrite.
[[nodiscard]] std::optional<std::string> ReadGbkTextFileToRewrite(
    const std::filesystem::path& path);
// The text of such a file's bytes. A file that begins with the UTF-8 byte-order mark was saved
// as UTF-8 by an editor and is read as UTF-8 (GB18030 when what follows is no UTF-8); a
// byte-order mark (UTF-8 or GB18030) is no text and is left out, so that the file's first line
// is read as what it is.
[[nodiscard]] std::string GbkFileText(std::string_view bytes);
bool WriteGbkTextFileAtomically(const std::filesystem::path& path, std::string_view utf8_text);

}  // namespace base
