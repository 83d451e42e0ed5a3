// The content of any type-49 message, read as the transfer intake and its workers read it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/transfer_notice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const rules::TransferNotice notice = rules::ParseTransferNotice("@friend", "@me", bytes);
  // The same content in a group is no money.
  if (rules::ParseTransferNotice("@@group", "@me", bytes).kind != rules::TransferKind::kNone ||
      rules::ParseTransferNotice("@me", "@@group", bytes).kind != rules::TransferKind::kNone)
    std::abort();
  (void)notice.IsPayment();
  (void)rules::IsPlainAmount(notice.amount);
  (void)rules::AmountInRange(bytes, rules::LeadingAmount(notice.amount));
  return 0;
}
