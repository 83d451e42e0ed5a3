/*
 * Cuts transfer and refund notices out of the escaped XML of type-49 app messages, and reads the
 * amounts and "min - max" ranges that transfer rules compare. ParseTransferNotice drops group
 * chats first, then tests the refund title before the transfer markers. Only an amount that passes
 * IsPlainAmount is meant to reach the workers, which turn the listed text into a double with
 * LeadingAmount. ReadAmountRange checks each end of a rule's range cell with base::IsPlainDecimal
 * and reads it with LeadingAmount; AmountInRange then compares against both ends.
 */
#include "rules/transfer_notice.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/text.h"

namespace rules {
namespace {

constexpr std::string_view kAmountLeft = "feedesc&gt;&lt;![CDATA[￥", kAmountRight = "]]&gt";
constexpr std::string_view kRefundTitle = "转账过期退还通知";
constexpr std::string_view kRefundLeft = "&lt;![CDATA[退还金额：", kRefundRight = "元";

// Whether the text holds `left` and, after it, `right`: the markers an amount stands between.
bool HoldsMarkers(std::string_view text, std::string_view left, std::string_view right) {
  // The right marker is searched only from the end of the left one, so a right marker that stands
  // only before the left one does not count.
  const std::size_t at = text.find(left);
  return at != std::string_view::npos &&
         text.find(right, at + left.size()) != std::string_view::npos;
}

// A group's user name, as the service marks it.
bool IsGroupChat(std::string_view user_name) {
  return user_name.find("@@") != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TransferNotice ParseTransferNotice(std::string_view from, std::string_view to,
                                   std::string_view content) {
  TransferNotice notice;
  if (IsGroupChat(from) || IsGroupChat(to)) return notice;
  // Tested before the transfer markers: a message holding both the refund title and the transfer
  // markers is read as a refund.
  if (content.find(kRefundTitle) != std::string_view::npos) {
    // A refund title without its amount markers stays kNone rather than a refund with no amount.
    if (!HoldsMarkers(content, kRefundLeft, kRefundRight)) return notice;
    notice.kind = TransferKind::kRefund;
    notice.amount = base::GetTextBetween(content, kRefundLeft, kRefundRight);
    notice.transaction_id = "24小时内未确认收款自动退回";
    return notice;
  }
  if (!HoldsMarkers(content, kAmountLeft, kAmountRight)) return notice;
  notice.kind = TransferKind::kTransfer;
  notice.amount = base::GetTextBetween(content, kAmountLeft, kAmountRight);
  notice.transaction_id = base::GetTextBetween(content, "transcationid&gt;&lt;![CDATA[", "]]");
  return notice;
}

bool IsPlainAmount(std::string_view amount) {
  constexpr std::size_t kMaxWholeDigits = 9, kMaxCentDigits = 2;
  // find gives npos when there is no point; min turns it into the size, so the whole text is the
  // whole part. "25.50": point 2, whole "25", cents "50", true. "10." has empty cents and ".5" an
  // empty whole part, so both are false.
  const std::size_t point = std::min(amount.find('.'), amount.size());
  const std::string_view whole = amount.substr(0, point);
  if (whole.empty() || whole.size() > kMaxWholeDigits ||
      !std::all_of(whole.begin(), whole.end(), IsDigit))
    return false;
  if (point == amount.size()) return true;
  const std::string_view cents = amount.substr(point + 1);
  return !cents.empty() && cents.size() <= kMaxCentDigits &&
         std::all_of(cents.begin(), cents.end(), IsDigit);
}

double LeadingAmount(std::string_view text) {
  // Only spaces are skipped; an empty or all-space text gives 0.
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  text.remove_prefix(at);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only digits and one point: from_chars alone would also read exponents and "inf".
  std::size_t end = 0;
  bool point = false;
  // Takes digits and at most one point. "10.00元" stops at 5 characters ("10.00"), "1.2.3" at the
  // second point (1.2), "1e20" at the 'e' (1).
  while (end < text.size() && (IsDigit(text[end]) || (text[end] == '.' && !point))) {
    point = point || text[end] == '.';
    ++end;
  }
  double value = 0;
  // chars_format::fixed keeps from_chars from reading an exponent. A text with no digits, such as
  // "-" or ".", gives an error other than out of range and so 0.
  const auto [stop, error] =
      std::from_chars(text.data(), text.data() + end, value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Past the range of a double: too large when the whole part holds a digit other than 0,
    // else too small to tell from 0.
    const std::string_view whole = text.substr(0, std::min(end, text.find('.')));
    value = whole.find_first_not_of('0') != std::string_view::npos
                ? std::numeric_limits<double>::max()
                : 0;
  } else if (error != std::errc()) {
    return 0;
  }
  // The sign is applied last, so "-" before a number too large gives the lowest double.
  return negative ? -value : value;
}

std::optional<AmountRange> ReadAmountRange(std::string_view range) {
  // Low is cut before the first " -" and high after the last "- ": "5 - 10" gives "5" and "10". If
  // either end fails IsPlainDecimal, there is no range.
  const std::string low = base::TrimBlanks(base::GetTextBefore(range, " -"));
  const std::string high = base::TrimBlanks(base::GetTextAfterLast(range, "- "));
  if (!base::IsPlainDecimal(low) || !base::IsPlainDecimal(high)) return std::nullopt;
  return AmountRange{LeadingAmount(low), LeadingAmount(high)};
}

bool AmountInRange(std::string_view range, double amount) {
  const std::optional<AmountRange> ends = ReadAmountRange(range);
  // Both ends are included; a range whose low end is above its high end holds no amount.
  return ends && ends->low <= amount && amount <= ends->high;
}

}  // namespace rules
