/*
 * Compresses the text into a gzip stream in a single deflate call, reporting any zlib failure as a
 * non-fatal test failure and returning an empty string.
 */
#include "support/gzip.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace testing_support {

std::string Gzip(std::string_view text) {
  z_stream stream{};
  // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    ADD_FAILURE() << "zlib could not start a gzip stream";
    return {};
  }
  // deflateBound gives the largest possible output, so one Z_FINISH call fits the whole stream,
  // and total_out then trims the buffer to size.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    ADD_FAILURE() << "zlib could not finish the gzip stream";
    return {};
  }
  return out;
}

}  // namespace testing_support
