// The redirect address of a confirmed sign-in, as the sign-in reads it for the session host.
// Whatever the bytes, an address passes only when libcurl's own URL parser, read as libcurl's
// transfer reads it, names one of the two web hosts of the settings (host and port) over https
// with no user part; and the session host given is that web host as the settings spell it.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "webclient/qr_sign_in.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  base::Settings settings;
  settings.main_web_host = "wx.localhost:8443";
  settings.second_web_host = "WX2.localhost";
  const std::string host = webclient::RedirectSessionHost(settings, address);
  if (webclient::RedirectAllowed(settings, address) != !host.empty()) std::abort();
  if (host.empty()) return 0;

  // What libcurl connects to for this address (the flags of its own CURLOPT_URL).
  if (address.find('\0') != std::string_view::npos) std::abort();
  CURLU* url = curl_url();
  if (url == nullptr) return 0;
  const std::string text(address);
  if (curl_url_set(url, CURLUPART_URL, text.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    std::abort();
  const auto scheme = Part(url, CURLUPART_SCHEME, 0);
  const auto connect_host = Part(url, CURLUPART_HOST, 0);
  const auto port = Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  const bool user_part = Part(url, CURLUPART_USER, 0) || Part(url, CURLUPART_PASSWORD, 0) ||
                         Part(url, CURLUPART_OPTIONS, 0);
  curl_url_cleanup(url);
  if (!scheme || Lower(*scheme) != "https" || !connect_host || !port || user_part) std::abort();
  const bool main = Lower(*connect_host) == "wx.localhost" && *port == "8443";
  const bool second = Lower(*connect_host) == "wx2.localhost" && *port == "443";
  if (!(main && host == settings.main_web_host) && !(second && host == settings.second_web_host))
    std::abort();
  return 0;
}
