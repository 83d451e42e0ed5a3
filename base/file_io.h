#pragma once

#include <filesystem>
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
bool WriteGbkTextFileAtomically(const std::filesystem::path& path, std::string_view utf8_text);

}  // namespace base
