// Build step: packs the updater into a zip archive and writes it as a C++ source that the
// program embeds: make_archive <updater executable> <output .cpp>.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_archive <updater> <output.cpp>\n");
    return 2;
  }
  const std::string updater = ReadAll(argv[1]);
  if (updater.empty()) return 1;
  const std::filesystem::path zip_file = std::string(argv[2]) + ".zip";
  zipFile zip = zipOpen64(zip_file.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return 1;
  zip_fileinfo info{};
  // Unix "made by" with mode 0755, so that unpackers that honour it keep the program runnable.
  info.external_fa = 0100755u << 16;
  if (zipOpenNewFileInZip4_64(zip, "xz.exe", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                              0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8,
                              0, 1) != ZIP_OK ||
      zipWriteInFileInZip(zip, updater.data(), static_cast<unsigned>(updater.size())) != ZIP_OK ||
      zipCloseFileInZip(zip) != ZIP_OK || zipClose(zip, nullptr) != ZIP_OK)
    return 1;
  const std::string archive = ReadAll(zip_file);
  std::filesystem::remove(zip_file);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// Made by make_archive at build time: the updater's zip archive.\n"
         "#include \"app/updater_archive.h\"\n\nnamespace app {\nnamespace {\n"
         "constexpr unsigned char kArchive[] = {";
  for (std::size_t i = 0; i < archive.size(); ++i) {
    if (i % 16 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(archive[i])) << ",";
  }
  out << "\n};\n}  // namespace\n\nstd::string_view BuiltInUpdaterArchive() {\n"
         "  return {reinterpret_cast<const char*>(kArchive), sizeof kArchive};\n}\n\n"
         "}  // namespace app\n";
  return out.good() ? 0 : 1;
}
