#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rules {

// What a type-49 app message is, told by the markers it holds. Shared links, files and every
// other app message come the same way as money and are none.
enum class TransferKind {
  kNone,      // no transfer and no refund notice
  kTransfer,  // a transfer: its amount stands after "￥" in the notice's fee text
  kRefund,    // "转账过期退还通知": money coming back, not paid to the user
};

// What a type-49 app message says about money, cut out of its escaped XML content.
struct TransferNotice {
  TransferKind kind = TransferKind::kNone;
  std::string amount;          // as the notice writes it, without currency sign ("10.00")
  std::string transaction_id;  // for a refund, the text the transfer list shows instead
  // A real incoming payment: not a refund. Only a payment buys anything.
  [[nodiscard]] bool IsPayment() const { return kind == TransferKind::kTransfer; }
};

// Money comes only in a friend's chat: a message whose sender or receiver is a group is no
// transfer and no refund, whatever it holds (a member can post the markers into a group, and a
// sale would send the code into it for every member to read).
[[nodiscard]] TransferNotice ParseTransferNotice(std::string_view from, std::string_view to,
                                                 std::string_view content);

// Whether an amount is written as money is: 1 to 9 digits, then optionally a point and one or
// two digits ("10", "0.01", "25.50"). Nothing else ("abc", "-5.00", "1e20", "NaN", 401 digits)
// is read as an amount: a rule range would otherwise be matched by a number nobody paid.
[[nodiscard]] bool IsPlainAmount(std::string_view amount);

// The leading number of a text ("10.00元" is 10, "-3" is -3); 0 when it begins with none.
// Blanks before it are skipped. A number too large for a double is the largest double (a range's
// upper end then holds every amount, as it was meant to), never 0.
[[nodiscard]] double LeadingAmount(std::string_view text);

// The ends of an amount range written "min - max": min before the first " -", max after the
// last "- ", each a plain decimal number (blanks around it aside; one too large for a double is
// the largest double). nullopt when either end is none: a range stored as "￥5 - 10", "¥5" or
// "５ - 10" names no amount, where reading it as 0 would sell to anyone who pays a cent.
struct AmountRange {
  double low = 0;
  double high = 0;
};
[[nodiscard]] std::optional<AmountRange> ReadAmountRange(std::string_view range);

// Whether the amount lies in the range (both ends included); a range that cannot be read holds
// no amount.
[[nodiscard]] bool AmountInRange(std::string_view range, double amount);

}  // namespace rules
