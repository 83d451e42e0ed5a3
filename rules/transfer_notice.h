#pragma once

#include <string>
#include <string_view>

namespace rules {

// What a type-49 app message says about money, cut out of its escaped XML content.
struct TransferNotice {
  std::string amount;          // as the notice writes it, without currency sign ("10.00")
  std::string transaction_id;  // for a refund, the text the transfer list shows instead
  bool refund = false;  // "转账过期退还通知": money coming back, not paid to the user
  // A real incoming payment: not a refund, and the amount is there. Shared links, files and
  // other app messages come the same way but carry no amount.
  [[nodiscard]] bool IsPayment() const { return !refund && !amount.empty(); }
};

[[nodiscard]] TransferNotice ParseTransferNotice(std::string_view content);

// The leading number of a text ("10.00元" is 10, "-3" is -3); 0 when it begins with none.
// Blanks before it are skipped.
[[nodiscard]] double LeadingAmount(std::string_view text);

// Whether the amount lies in a range written "min - max" (both ends included): min is the number
// before the first " -", max the number after the last "- "; a missing end reads as 0.
[[nodiscard]] bool AmountInRange(std::string_view range, double amount);

}  // namespace rules
