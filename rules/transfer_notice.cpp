#include "rules/transfer_notice.h"

#include <charconv>

#include "base/text.h"

namespace rules {

TransferNotice ParseTransferNotice(std::string_view content) {
  TransferNotice notice;
  notice.amount = base::GetTextBetween(content, "feedesc&gt;&lt;![CDATA[￥", "]]&gt");
  notice.transaction_id = base::GetTextBetween(content, "transcationid&gt;&lt;![CDATA[", "]]");
  if (content.find("转账过期退还通知") != std::string_view::npos) {
    notice.refund = true;
    notice.amount = base::GetTextBetween(content, "&lt;![CDATA[退还金额：", "元");
    notice.transaction_id = "24小时内未确认收款自动退回";
  }
  return notice;
}

double LeadingAmount(std::string_view text) {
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
  while (end < text.size() &&
         ((text[end] >= '0' && text[end] <= '9') || (text[end] == '.' && !point))) {
    point = point || text[end] == '.';
    ++end;
  }
  double value = 0;
  const auto [stop, error] =
      std::from_chars(text.data(), text.data() + end, value, std::chars_format::fixed);
  if (error != std::errc()) return 0;
  return negative ? -value : value;
}

bool AmountInRange(std::string_view range, double amount) {
  const double min = LeadingAmount(base::GetTextBefore(range, " -"));
  const double max = LeadingAmount(base::GetTextAfterLast(range, "- "));
  return min <= amount && amount <= max;
}

}  // namespace rules
