/*
 * Builds the fixed set of named tables the program shares between threads. Each table's columns
 * come from a constant array of captions, checked at compile time against the column constants of
 * its layout, so a caption out of place stops the build instead of shifting data into the wrong
 * column. The Tables constructor gives each Table its name and the columns that Layout produces.
 * All lists the same tables in one vector, and Find looks one up by name with a linear scan.
 * CellsByName turns column-and-text pairs into the positional cell vector that Table's filling
 * methods take.
 */
#include "base/tables.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace base {
namespace {

// One caption of a table, given beside the name of the column it heads.
struct Caption {
  // The column constant this caption must sit beside. InColumnOrder compares it with the entry's
  // index in the array, so the value must equal that index.
  int column;
  // A pointer to a string literal, so the constexpr arrays own no storage. Layout copies it into
  // Column::caption, a std::string.
  const char* text;
  // Passed unchanged to Column::width. The rule tables use kRule for every visible column after
  // the number.
  int width;  // pixels; 0 keeps the column out of sight
};

// constexpr so that it can run inside static_assert. N is deduced from the array reference, so the
// check covers every entry without a separately kept count.
template <std::size_t N>
constexpr bool InColumnOrder(const Caption (&captions)[N]) {
  // Example: if the entry at index 3 carries a column whose value is 4, the test fails at i = 3
  // and the build stops.
  for (std::size_t i = 0; i < N; ++i) {
    // The first mismatch ends the check. A repeated constant, as in columns {0, 1, 1}, fails at
    // its second use (i = 2). A skipped constant fails at the first entry after the gap.
    if (captions[i].column != static_cast<int>(i)) return false;
  }
  // Reached only when every entry i names column i. An empty array passes here, but Layout's size
  // check still applies to it.
  return true;
}

// A table's columns from its captions, which must name every column of its layout once, in
// order: a caption put beside the wrong name, left out or added fails the build.
template <const auto& kCaptions, int kCount>
std::vector<Column> Layout() {
  // kCount is the layout's own column count. This check catches a caption that was left out or
  // added even when the remaining constants are all in order. Together with the order check below,
  // it pins the array to exactly columns 0 through kCount − 1, each named once.
  static_assert(std::size(kCaptions) == static_cast<std::size_t>(kCount),
                "a table needs one caption per named column");
  // Both checks run when the template is instantiated. Only arrays passed to Layout in the Tables
  // constructor are checked.
  static_assert(InColumnOrder(kCaptions), "captions must follow the column names, in order");
  // Built fresh on every call. The constructor calls Layout once per table, and each Table
  // receives its own copy by value.
  std::vector<Column> columns;
  // The array's order becomes the Table's column order. Because of the checks above, the position
  // of each Column equals its column constant, and code indexes cells by that constant.
  for (const Caption& caption : kCaptions) columns.push_back({caption.text, caption.width});
  // Widths of 0 still produce a full Column, so hidden columns hold cells like any other column.
  return columns;
}

// Rule tables live on hidden pages; their dialogs show the user the same columns. The user-name
// and stable-id columns are never shown.
constexpr int kRule = 80;

// 超级列表框_群列表
constexpr Caption kGroupList[] = {
    {group_list::kNumber, "序号", 50},          {group_list::kName, "群名", 80},
    {group_list::kMemberCount, "总人数", 50},   {group_list::kUserName, "UserName", 0},
    {group_list::kSeq, "HeadImgUrl", 0},        {group_list::kText, "text", 0},
    {group_list::kActiveCount, "活跃人数", 0},  {group_list::kLastSpeaker, "最后发言人", 0},
    {group_list::kLastTime, "最后发言时间", 0}, {group_list::kLastText, "发言内容", 0},
};

// 超级列表框_群成员
constexpr Caption kMemberList[] = {
    {member_list::kNumber, "序号", 50},         {member_list::kName, "网名", 90},
    {member_list::kRemark, "备注", 70},         {member_list::kAccount, "帐号", 90},
    {member_list::kIsFriend, "好友", 40},       {member_list::kSex, "性别", 40},
    {member_list::kPlace, "所在地", 80},        {member_list::kSignature, "签名", 0},
    {member_list::kUserName, "UserName", 0},    {member_list::kUin, "uin", 0},
    {member_list::kGroupUserName, "群标识", 0},
};

// 超级列表框_好友_列表_名单
constexpr Caption kFriendList[] = {
    {friend_list::kNumber, "序号", 50},     {friend_list::kName, "网名", 100},
    {friend_list::kRemark, "备注", 80},     {friend_list::kAccount, "帐号", 100},
    {friend_list::kSex, "性别", 50},        {friend_list::kPlace, "所在地", 100},
    {friend_list::kSignature, "签名", 200}, {friend_list::kUserName, "UserName", 0},
    {friend_list::kSeq, "HeadImgUrl", 0},
};

// 超级列表框_好友_列表_后台
constexpr Caption kFullFriendList[] = {
    {friend_list::kNumber, "序号", 50},     {friend_list::kName, "网名", 100},
    {friend_list::kRemark, "备注", 80},     {friend_list::kAccount, "帐号", 100},
    {friend_list::kSex, "性别", 50},        {friend_list::kPlace, "所在地", 100},
    {friend_list::kSignature, "签名", 140}, {friend_list::kUserName, "UserName", 0},
    {friend_list::kSeq, "HeadImgUrl", 0},
};

// 超级列表框_群组_实时消息
constexpr Caption kGroupMessages[] = {
    {group_row::kNumber, "序号", 50},
    {group_row::kSenderNick, "发送人", 90},
    {group_row::kGroupName, "接收群", 90},
    {group_row::kText, "内容", 320},
    {group_row::kTime, "时间", 140},
    {group_row::kGroup, "标识", 0},
    {group_row::kMedia, "img", 0},
    {group_row::kSender, "成员标识", 0},
    {group_row::kInvitee, "被邀人标识", 0},
    {group_row::kMemberCount, "群成员数量", 0},
    {group_row::kMessageSender, "消息人标识", 0},
    {group_row::kSecond, "消息秒", 0},
};

// 超级列表框_好友_聊天消息
constexpr Caption kFriendMessages[] = {
    {friend_row::kNumber, "序号", 50},         {friend_row::kSenderName, "发送人", 90},
    {friend_row::kReceiverName, "接收人", 90}, {friend_row::kText, "内容", 320},
    {friend_row::kTime, "时间", 140},          {friend_row::kSender, "标识", 0},
    {friend_row::kMedia, "图片地址", 0},       {friend_row::kReply, "回复的消息", 0},
    {friend_row::kReplyState, "回复状态", 0},
};

// 超级列表框_好友_监控_验证消息
constexpr Caption kFriendRequests[] = {
    {request_row::kNumber, "序号", 50},  {request_row::kNickName, "请求人", 90},
    {request_row::kAccount, "帐号", 90}, {request_row::kSex, "性别", 50},
    {request_row::kPlace, "所在地", 80}, {request_row::kGreeting, "内容", 100},
    {request_row::kTime, "时间", 100},   {request_row::kUserName, "标识", 0},
    {request_row::kTicket, "Ticket", 0}, {request_row::kState, "处理状态", 60},
};

// 超级列表框_转帐_实时消息
constexpr Caption kTransfers[] = {
    {transfer_row::kNumber, "序号", 50},    {transfer_row::kType, "消息类型", 70},
    {transfer_row::kPayee, "收款人", 90},   {transfer_row::kPayer, "转帐人", 90},
    {transfer_row::kAmount, "金额", 90},    {transfer_row::kTransaction, "交易号", 80},
    {transfer_row::kTime, "时间", 100},     {transfer_row::kState, "状态", 60},
    {transfer_row::kOtherParty, "标识", 0},
};

// 超级列表框_群组_回复规则
constexpr Caption kGroupAnswerRules[] = {
    {answer_rule::kNumber, "序号", 50},           {answer_rule::kName, "监控对群", kRule},
    {answer_rule::kKeyword, "收到关键字", kRule}, {answer_rule::kMatch, "匹配", kRule},
    {answer_rule::kType, "类型", kRule},          {answer_rule::kContent, "发送内容", kRule},
    {answer_rule::kMode, "发送方式", kRule},      {answer_rule::kUserName, "群标识", 0},
    {answer_rule::kSeq, "固定标识", 0},
};

// 超级列表框_群组_定时规则
constexpr Caption kGroupTimeRules[] = {
    {group_time_rule::kNumber, "序号", 50},
    {group_time_rule::kName, "发送的群", kRule},
    {group_time_rule::kTimeType, "定时类型", kRule},
    {group_time_rule::kTime, "发送时间", kRule},
    {group_time_rule::kType, "发送类型", kRule},
    {group_time_rule::kMode, "发送方式", kRule},
    {group_time_rule::kContent, "发送内容", kRule},
    {group_time_rule::kUserName, "好友标识", 0},
    {group_time_rule::kHour, "小时", 0},
    {group_time_rule::kMinute, "分钟", 0},
    {group_time_rule::kSeq, "固定标识", 0},
    {group_time_rule::kSent, "发送状态", kRule},
};

// 超级列表框_群组_炸群规则
constexpr Caption kHarassRules[] = {
    {harass_rule::kNumber, "序号", 50},           {harass_rule::kName, "监控的群", kRule},
    {harass_rule::kType, "类型", kRule},          {harass_rule::kUnit, "单位", kRule},
    {harass_rule::kThreshold, "出现数量", kRule}, {harass_rule::kAction, "处理方式", kRule},
    {harass_rule::kNotice, "群内提示", kRule},    {harass_rule::kUserName, "群标识", 0},
    {harass_rule::kSeq, "固定标识", 0},
};

// 超级列表框_群组_广告规则
constexpr Caption kAdvertisementRules[] = {
    {advertisement_rule::kNumber, "序号", 50},
    {advertisement_rule::kName, "监控的群", kRule},
    {advertisement_rule::kKeyword, "出现的关键词", kRule},
    {advertisement_rule::kAction, "处理方式", kRule},
    {advertisement_rule::kNotice, "群内提示语", kRule},
    {advertisement_rule::kUserName, "群标识", 0},
    {advertisement_rule::kSeq, "固定标识", 0},
};

// 超级列表框_群组_锁定群名规则
constexpr Caption kGroupLockRules[] = {
    {group_lock_rule::kNumber, "序号", 50},         {group_lock_rule::kName, "锁定的对象", kRule},
    {group_lock_rule::kTitle, "锁定的名称", kRule}, {group_lock_rule::kMode, "处理方式", kRule},
    {group_lock_rule::kPrompt, "是否提示", kRule},  {group_lock_rule::kNotice, "提示语", kRule},
    {group_lock_rule::kUserName, "群标识", 0},      {group_lock_rule::kSeq, "固定标识", 0},
};

// 超级列表框_群成员_锁定成员规则
constexpr Caption kMemberLockRules[] = {
    {member_lock_rule::kNumber, "序号", 50},      {member_lock_rule::kName, "锁定的群", kRule},
    {member_lock_rule::kType, "锁定类型", kRule}, {member_lock_rule::kRange, "锁定范围", kRule},
    {member_lock_rule::kMode, "处理方式", kRule}, {member_lock_rule::kPrompt, "是否提示", kRule},
    {member_lock_rule::kNotice, "提示语", kRule}, {member_lock_rule::kUserName, "群标识", 0},
    {member_lock_rule::kSeq, "固定标识", 0},
};

// 超级列表框_好友_回复规则
constexpr Caption kFriendAnswerRules[] = {
    {answer_rule::kNumber, "序号", 50},           {answer_rule::kName, "监控对象", kRule},
    {answer_rule::kKeyword, "收到的内容", kRule}, {answer_rule::kMatch, "匹配", kRule},
    {answer_rule::kType, "类型", kRule},          {answer_rule::kContent, "回复的内容", kRule},
    {answer_rule::kMode, "处理方式", kRule},      {answer_rule::kUserName, "好友标识", 0},
    {answer_rule::kSeq, "固定标识", 0},
};

// 超级列表框_好友_定时规则
constexpr Caption kFriendTimeRules[] = {
    {friend_time_rule::kNumber, "序号", 50},      {friend_time_rule::kName, "发送对象", kRule},
    {friend_time_rule::kTime, "发送时间", kRule}, {friend_time_rule::kType, "回复类型", kRule},
    {friend_time_rule::kMode, "发送方式", kRule}, {friend_time_rule::kContent, "发送内容", kRule},
    {friend_time_rule::kUserName, "好友标识", 0}, {friend_time_rule::kHour, "小时", 0},
    {friend_time_rule::kMinute, "分钟", 0},       {friend_time_rule::kSeq, "固定标识", 0},
    {friend_time_rule::kSent, "是否发送", kRule},
};

// 超级列表框_好友_智能处理规则
constexpr Caption kVerificationRules[] = {
    {verification_rule::kNumber, "序号", 50},
    {verification_rule::kGreeting, "收到内容", kRule},
    {verification_rule::kKind, "处理方式", kRule},
    {verification_rule::kReply, "回复内容", kRule},
};

// 超级列表框_转帐_回复规则
constexpr Caption kTransferAnswerRules[] = {
    {transfer_answer_rule::kNumber, "序号", 50},
    {transfer_answer_rule::kRange, "转帐金额", kRule},
    {transfer_answer_rule::kType, "回复类型", kRule},
    {transfer_answer_rule::kMode, "处理方式", kRule},
    {transfer_answer_rule::kReply, "回复内容", kRule},
};

// 超级列表框_转帐_加群规则
constexpr Caption kTransferGroupRules[] = {
    {transfer_group_rule::kNumber, "序号", 50},
    {transfer_group_rule::kRange, "转帐金额", kRule},
    {transfer_group_rule::kName, "操作的群", kRule},
    {transfer_group_rule::kNotice, "邀请后提示语", kRule},
    {transfer_group_rule::kUserName, "群标识", 0},
    {transfer_group_rule::kSeq, "seq", 0},
};

// 超级列表框_固定接口规则
constexpr Caption kFixedApiRules[] = {
    {fixed_api_rule::kNumber, "序号", 50},
    {fixed_api_rule::kType, "类型", kRule},
    {fixed_api_rule::kName, "监控对象", kRule},
    {fixed_api_rule::kUserName, "功能名称", kRule},
    {fixed_api_rule::kSeq, "发送指令", kRule},
    {fixed_api_rule::kOnCommand, "开启指令", kRule},
    {fixed_api_rule::kOffCommand, "关闭指定", kRule},
    {fixed_api_rule::kTemporaryId, "临时标识", 0},
    {fixed_api_rule::kFixedId, "固定标识", 0},
};

// 超级列表框_转帐_卡密_规则列表
constexpr Caption kPrepaidClasses[] = {
    {prepaid_class::kNumber, "序号", 50},
    {prepaid_class::kName, "卡名", 90},
    {prepaid_class::kPrice, "售价", 70},
    {prepaid_class::kStock, "库存", 60},
    {prepaid_class::kExtra, "附加内容", 120},
    {prepaid_class::kLastBuyer, "最后领卡人", 90},
    {prepaid_class::kLastTime, "最后发送时间", 120},
    {prepaid_class::kBuyerUserName, "领卡人标识", 0},
    {prepaid_class::kAddress, "卡密路径", 0},
    {prepaid_class::kNextCode, "预发的卡密", 0},
};

// 超级列表框_精品推荐
constexpr Caption kPosts[] = {
    {post_list::kNumber, "序号", 50},
    {post_list::kTitle, "标题", 400},
    {post_list::kLink, "链接", 320},
};

// 超级列表框_聊天内容
constexpr Caption kChatLines[] = {
    {chat_line::kNumber, "序号", 50}, {chat_line::kSender, "发送人", 80},
    {chat_line::kText, "消息", 150},  {chat_line::kState, "状态", 50},
    {chat_line::kTime, "时间", 140},
};

}  // namespace

// Each table's name is the same text as its member name, and Find matches on exactly that text.
// Two pairs of tables share one layout's constants (friend_list, and answer_rule). Code that
// addresses columns by those constants therefore works on either table of a pair; the two differ
// only in captions and widths.
Tables::Tables()
    : 超级列表框_群列表("超级列表框_群列表", Layout<kGroupList, group_list::kColumnCount>()),
      超级列表框_群成员("超级列表框_群成员", Layout<kMemberList, member_list::kColumnCount>()),
      超级列表框_好友_列表_名单("超级列表框_好友_列表_名单",
                                Layout<kFriendList, friend_list::kColumnCount>()),
      超级列表框_好友_列表_后台("超级列表框_好友_列表_后台",
                                Layout<kFullFriendList, friend_list::kColumnCount>()),
      超级列表框_群组_实时消息("超级列表框_群组_实时消息",
                               Layout<kGroupMessages, group_row::kColumnCount>()),
      超级列表框_好友_聊天消息("超级列表框_好友_聊天消息",
                               Layout<kFriendMessages, friend_row::kColumnCount>()),
      超级列表框_好友_监控_验证消息("超级列表框_好友_监控_验证消息",
                                    Layout<kFriendRequests, request_row::kColumnCount>()),
      超级列表框_转帐_实时消息("超级列表框_转帐_实时消息",
                               Layout<kTransfers, transfer_row::kColumnCount>()),
      超级列表框_群组_回复规则("超级列表框_群组_回复规则",
                               Layout<kGroupAnswerRules, answer_rule::kColumnCount>()),
      超级列表框_群组_定时规则("超级列表框_群组_定时规则",
                               Layout<kGroupTimeRules, group_time_rule::kColumnCount>()),
      超级列表框_群组_炸群规则("超级列表框_群组_炸群规则",
                               Layout<kHarassRules, harass_rule::kColumnCount>()),
      超级列表框_群组_广告规则("超级列表框_群组_广告规则",
                               Layout<kAdvertisementRules, advertisement_rule::kColumnCount>()),
      超级列表框_群组_锁定群名规则("超级列表框_群组_锁定群名规则",
                                   Layout<kGroupLockRules, group_lock_rule::kColumnCount>()),
      超级列表框_群成员_锁定成员规则("超级列表框_群成员_锁定成员规则",
                                     Layout<kMemberLockRules, member_lock_rule::kColumnCount>()),
      超级列表框_好友_回复规则("超级列表框_好友_回复规则",
                               Layout<kFriendAnswerRules, answer_rule::kColumnCount>()),
      超级列表框_好友_定时规则("超级列表框_好友_定时规则",
                               Layout<kFriendTimeRules, friend_time_rule::kColumnCount>()),
      超级列表框_好友_智能处理规则("超级列表框_好友_智能处理规则",
                                   Layout<kVerificationRules, verification_rule::kColumnCount>()),
      超级列表框_转帐_回复规则("超级列表框_转帐_回复规则",
                               Layout<kTransferAnswerRules, transfer_answer_rule::kColumnCount>()),
      超级列表框_转帐_加群规则("超级列表框_转帐_加群规则",
                               Layout<kTransferGroupRules, transfer_group_rule::kColumnCount>()),
      超级列表框_固定接口规则("超级列表框_固定接口规则",
                              Layout<kFixedApiRules, fixed_api_rule::kColumnCount>()),
      超级列表框_转帐_卡密_规则列表("超级列表框_转帐_卡密_规则列表",
                                    Layout<kPrepaidClasses, prepaid_class::kColumnCount>()),
      超级列表框_精品推荐("超级列表框_精品推荐", Layout<kPosts, post_list::kColumnCount>()),
      超级列表框_聊天内容("超级列表框_聊天内容", Layout<kChatLines, chat_line::kColumnCount>()) {}

// Builds a new vector on every call. The pointers refer to members, so they stay valid as long as
// this Tables object lives.
std::vector<Table*> Tables::All() {
  // The same tables as the constructor initializes, in the same order. A table added there but not
  // here is invisible to Find and to every caller that walks All.
  return {&超级列表框_群列表,
          &超级列表框_群成员,
          &超级列表框_好友_列表_名单,
          &超级列表框_好友_列表_后台,
          &超级列表框_群组_实时消息,
          &超级列表框_好友_聊天消息,
          &超级列表框_好友_监控_验证消息,
          &超级列表框_转帐_实时消息,
          &超级列表框_群组_回复规则,
          &超级列表框_群组_定时规则,
          &超级列表框_群组_炸群规则,
          &超级列表框_群组_广告规则,
          &超级列表框_群组_锁定群名规则,
          &超级列表框_群成员_锁定成员规则,
          &超级列表框_好友_回复规则,
          &超级列表框_好友_定时规则,
          &超级列表框_好友_智能处理规则,
          &超级列表框_转帐_回复规则,
          &超级列表框_转帐_加群规则,
          &超级列表框_固定接口规则,
          &超级列表框_转帐_卡密_规则列表,
          &超级列表框_精品推荐,
          &超级列表框_聊天内容};
}

// Costs one vector build plus a comparison per table on each call. A caller that looks up the same
// table often can keep the pointer, since the members do not move.
Table* Tables::Find(std::string_view control_name) {
  // Exact byte comparison of the whole name. Unlike FindRow's column 0, this compares
  // case-sensitively, and a prefix does not match.
  for (Table* table : All())
    if (table->Name() == control_name) return table;
  // Returned when no table carries that name, for example an empty or misspelled control name.
  // Callers must check for it before use.
  return nullptr;
}

// Lets a caller fill a row by column constant rather than by position. The order of the pairs does
// not matter. Columns that no pair names stay empty strings. Example: {{2, "a"}, {0, "b"}} gives
// {"b", "", "a"}.
std::vector<std::string> CellsByName(std::initializer_list<std::pair<int, std::string>> cells) {
  // Starts at zero, so an empty list yields an empty vector.
  int count = 0;
  // The row length is the highest column named plus one. With columns 4 and 1 named, count is 5,
  // so the vector can be shorter than the table's column count.
  for (const auto& [column, text] : cells) count = std::max(count, column + 1);
  // Value-initialized, so every slot starts as an empty string before the pairs are written.
  std::vector<std::string> row(static_cast<std::size_t>(count));
  // The pairs are written in list order, so if one column appears twice, the later text wins.
  for (const auto& [column, text] : cells) row[static_cast<std::size_t>(column)] = text;
  // Returned by value. The caller can move it straight into AppendRow or InsertFilledRow, which
  // take their cells by value.
  return row;
}

}  // namespace base
