/*
 * Describes three rule dialogs: automatic replies to transfers, group invitations after a
 * transfer, and the fixed-interface monitors. Each builder starts from Framed, then adds controls,
 * reactions, required and checked boxes, targets, and the cells that make a rule row from the
 * controls. The transfer dialogs share the amount-range helpers. AmountRange lays out the two
 * amount boxes, AmountNumbers checks them and AmountRangeCell stores them. All three are keyed on
 * the same two box names, so each caller passes the same pair to every one of them.
 */
#include "ui/core/rule_dialog_transfers.h"

#include "base/text.h"
#include "rules/chat_command_replies.h"
#include "ui/core/rule_dialog_parts.h"

namespace ui {

using rules::ChatCommandHelpText;
using rules::FieldForm;
using rules::kFixedApiFriendType;
using rules::kFixedApiGroupType;
using rules::RuleFamilyId;

namespace {

using K = ControlKind;
using A = ButtonAction;
using P = PartKind;
namespace transfer_answer = base::transfer_answer_rule;
namespace transfer_group = base::transfer_group_rule;
namespace fixed_api = base::fixed_api_rule;

// Shown in the locked answer box while a picture reply waits for its file.
constexpr const char* kReplyPicturePrompt = "请选择图片保存的文件夹";

constexpr const char* kTransferAnswerHelp =
    "转帐金额：取值范围为最小金额，中间金额，最大金额\n"
    "处理方式：固定，为回复输入的所有内容\n"
    "处理方式：随机，为取输入内容中的随机行作为回复\n"
    "源文件处理：不删除源文件，即不删除输入源文件中已发送的内容\n"
    "源文件处理：要删除源文件，即从输入的源文件中删除已发送的内容，适合自动销售卡密";

constexpr const char* kInviteMessageHint =
    "这是邀请入群后的提示语，该内容会发送到转帐人微信上，非群内。如果留空，则只邀请入群，不发送"
    "消息。";

// The item order matches the target kinds set on 组合框2 in FixedApiDialog: all, selected, checked.
const std::vector<std::string> kFriendTargetItems = {"所有的好友", "选中的好友", "勾选的好友"};
const std::vector<std::string> kGroupTargetItems = {"所有的群", "选中的群", "勾选的群"};

DialogControl Box(K kind, const char* name, const char* text, int row) {
  return {.kind = kind, .name = name, .text = text, .row = row};
}
DialogControl Amount(const char* name, const char* initial, int row) {
  return {.kind = K::kLineEdit,
          .name = name,
          .text = initial,
          .row = row,
          .width = 70,
          .decimal = true};
}

// "转帐金额 [min] - [max] 元" on one row, and the cell made of it: both amounts as typed.
std::vector<DialogControl> AmountRange(const char* minimum, const char* maximum, int row) {
  // The minimum opens at "0.01" and the maximum at "1", so an untouched range is stored as "0.01 -
  // 1".
  return {Label("标签1", "转帐金额", row), Amount(minimum, "0.01", row), Label("标签2", "-", row),
          Amount(maximum, "1", row), Label("标签3", "元", row)};
}
// Both amounts must be plain numbers: a range the worker cannot read matches no transfer.
std::vector<CheckedBox> AmountNumbers(const char* minimum, const char* maximum) {
  // Each box is tested on its own with IsAmount, and both report the same kAmountNotANumber text.
  return {{.box = minimum, .accepts = &IsAmount, .problem = std::string(kAmountNotANumber)},
          {.box = maximum, .accepts = &IsAmount, .problem = std::string(kAmountNotANumber)}};
}
CellSource AmountRangeCell(int column, const char* minimum, const char* maximum) {
  return {column, {{P::kText, minimum}, {P::kLiteral, " - "}, {P::kText, maximum}}};
}

// The help of the chat commands, with the fortune sticks under the words the commands answer:
// the chat's own help lists them as "#抽观音签" and so on, which no command word matches.
std::string FixedApiHelp() {
  // Line breaks are first reduced to "\n", then "#抽" loses its "抽", so "#抽观音签" becomes "#观音签".
  std::string help = base::ReplaceAll(ChatCommandHelpText(), "\r\n", "\n");
  return base::ReplaceAll(std::move(help), "#抽", "#");
}

}  // namespace

RuleDialogDescription TransferAnswerDialog() {
  constexpr const char* kAnswerBox = "编辑框3";
  RuleDialogDescription d = Framed({.family = RuleFamilyId::kTransferAnswer,
                                    .window = "TransferAutoReplyRulesWindow",
                                    .title = "转帐自动回复",
                                    .width = 640,
                                    .height = 460,
                                    .title_label = "标签4",
                                    .close_button = "超级按钮2",
                                    .list = "超级列表框1",
                                    .columns = {{"序号", 50},
                                                {"转帐金额", 110},
                                                {"回复类型", 60},
                                                {"处理方式", 60},
                                                {"回复内容", 280}}});
  // The amount range opens row 0; the reply combos and the delete button follow it on the same
  // row.
  AddControls(d, AmountRange("编辑框1", "编辑框2", 0));
  AddControls(d, {
                     Combo("组合框1", {"回复文本", "回复图片"}, 0),
                     Combo("组合框2", {"固定", "随机"}, 0),
                     Button("超级按钮_删除选中", "删除选中规则", A::kDeleteSelected, 0),
                     Box(K::kTextEdit, kAnswerBox, kTransferAnswerHelp, 1),
                     Button("超级按钮_清空", "清空", A::kClearText, 2, kAnswerBox),
                     Button("超级按钮_清空1", "粘贴", A::kPasteText, 2, kAnswerBox),
                     Button("超级按钮_t选择文件", "选择文件", A::kPickPicture, 2, kAnswerBox),
                     Button("超级按钮_插入表情", "插入表情", A::kInsertEmoji, 2, kAnswerBox),
                     Button("超级按钮_修改规则", "修改规则", A::kChange, 2),
                     Button("超级按钮_创建规则", "创建规则", A::kAdd, 2),
                 });
  // A picture reply asks for its picture: the box is locked on the prompt until "选择文件"
  // puts a path there.
  d.reactions = {{"组合框1",
                  {{{.control = kAnswerBox, .text = "", .editable = true}},
                   {{.control = kAnswerBox, .text = kReplyPicturePrompt, .editable = false}}},
                  {}}};
  d.required = {"编辑框1", "编辑框2"};
  d.checked = AmountNumbers("编辑框1", "编辑框2");
  // A rule row holds the amount range, the reply type mapped by index (0 to "文本", 1 to "图片"), the
  // handling mode as its item text, and the reply with its line breaks written per
  // kBreaksAsBrBlank.
  d.cells = {AmountRangeCell(transfer_answer::kRange, "编辑框1", "编辑框2"),
             {transfer_answer::kType,
              {{P::kMappedIndex, "组合框1", FieldForm::kAsTyped, {"文本", "图片"}}}},
             Cell(transfer_answer::kMode, P::kItemText, "组合框2"),
             Cell(transfer_answer::kReply, P::kText, kAnswerBox, FieldForm::kBreaksAsBrBlank)};
  d.reply_box = kAnswerBox;
  d.button_disabled_while_writing = "超级按钮_创建规则";
  return d;
}

// Unlike the transfer reply, this dialog has a picker of groups above its rule list, and its
// targets come from that picker rather than from the main window's list.
RuleDialogDescription TransferAddGroupDialog() {
  constexpr const char* kPicker = "超级列表框1";
  constexpr const char* kMessageBox = "编辑框4";
  RuleDialogDescription d = Framed({.family = RuleFamilyId::kTransferAddGroup,
                                    .window = "TransferInviteRulesWindow",
                                    .title = "转帐邀请加群",
                                    .width = 640,
                                    .height = 600,
                                    .title_label = "标签4",
                                    .close_button = "超级按钮2",
                                    .list = "超级列表框2",
                                    .columns = {{"序号", 50},
                                                {"转帐金额", 100},
                                                {"操作的群", 100},
                                                {"邀请后提示语", 100},
                                                {"群标识", 0},
                                                {"seq", 0}}});
  // The picker is filled from the main window's group list. The index of 组合框1 picks which of the
  // number, name and member-count columns a search on 编辑框1 reads.
  d.picker =
      PickerList{.name = kPicker,
                 .columns = {{"序号", 50}, {"群名", 100}, {"人数", 50}, {"群标识", 0}, {"seq", 0}},
                 .source_table = "超级列表框_群列表",
                 .column_combo = "组合框1",
                 .search_columns = {base::group_list::kNumber, base::group_list::kName,
                                    base::group_list::kMemberCount},
                 .text_box = "编辑框1"};
  // Its items follow the order of search_columns above: index 0 is the number, 1 the name, 2 the
  // member count.
  DialogControl search_column = Combo("组合框1", {"搜序号", "搜群名", "搜人数"}, -1);
  search_column.width = 90;
  AddControls(d, {
                     search_column,
                     Box(K::kLineEdit, "编辑框1", "", -1),
                     Button("超级按钮1", "搜索", A::kSearchPicker, -1),
                 });
  AddControls(d, AmountRange("编辑框2", "编辑框3", 0));
  AddControls(d, {
                     Label("标签5", "邀请到", 0),
                     Combo("组合框2", {"选中群", "勾选群", "全部群"}, 0),
                     Box(K::kTextEdit, kMessageBox, kInviteMessageHint, 1),
                     Button("超级按钮_插入表情1", "删除选中规则", A::kDeleteSelected, 2),
                     Button("超级按钮_插入表情", "插入表情", A::kInsertEmoji, 2, kMessageBox),
                     Button("超级按钮_创建规则1", "修改规则", A::kChange, 2),
                     Button("超级按钮_创建规则", "创建规则", A::kAdd, 2),
                 });
  // The invite message may stay empty; only the two amounts are required.
  d.required = {"编辑框2", "编辑框3"};
  d.checked = AmountNumbers("编辑框2", "编辑框3");
  // Every picker row is a group with a user name, so an empty picker, or none of its rows
  // selected, gives no target.
  d.targets = {"组合框2",
               {{TargetKind::kSelectedRow, {}, -1, true},
                {TargetKind::kCheckedRows},
                {TargetKind::kAllRows}},
               {GroupTargets(kPicker)},
               {}};
  // The message goes to the file as typed; the file keeps its line breaks as "<br/>".
  d.cells = {AmountRangeCell(transfer_group::kRange, "编辑框2", "编辑框3"),
             Cell(transfer_group::kName, P::kTargetName),
             Cell(transfer_group::kNotice, P::kText, kMessageBox),
             Cell(transfer_group::kUserName, P::kTargetUserName),
             Cell(transfer_group::kSeq, P::kTargetSeq)};
  d.reply_box = kMessageBox;
  return d;
}

RuleDialogDescription FixedApiDialog() {
  RuleDialogDescription d = Framed(
      {.family = RuleFamilyId::kFixedApi,
       .window = "FixedApiRulesWindow",
       .title = "固定接口",
       .width = 560,
       .height = 480,
       .title_label = "标签2",
       .close_button = "超级按钮8",
       .list = "超级列表框1",
       .columns = {
           {"序号", 50}, {"类型", 80}, {"监控对象", 150}, {"临时标识", 0}, {"固定标识", 0}}});
  // Uses the shared delete menu, while the transfer dialogs delete through a button instead.
  d.menu = kDeleteMenu;
  // help must outlive the control list below, because its c_str() is passed into Box there; as a
  // local of this function it does.
  const std::string help = FixedApiHelp();
  // Row 0 holds the help box alone; the type and target combos and both rule buttons share row 1.
  d.controls = {
      Box(K::kTextEdit, "编辑框1", help.c_str(), 0),
      Label("标签1", "监控类型", 1),
      Combo("组合框1", {std::string(kFixedApiFriendType), std::string(kFixedApiGroupType)}, 1),
      Label("标签3", "监控对象", 1),
      Combo("组合框2", kFriendTargetItems, 1),
      Button("超级按钮1", "修改规则", A::kChange, 1),
      Button("超级按钮3", "创建规则", A::kAdd, 1),
  };
  // The type picks the target list and brings its main-window page forward, where the user
  // selects or checks the targets.
  d.reactions = {{"组合框1",
                  {{{.control = "组合框2", .items = kFriendTargetItems, .index = 0}},
                   {{.control = "组合框2", .items = kGroupTargetItems, .index = 0}}},
                  {std::string(kMainFriendListPage), std::string(kMainGroupPage)}}};
  // The target combo's index picks the kind: 0 all rows, 1 selected, 2 checked, as its items read.
  // The index of 组合框1 picks the source: 0 the friend list, 1 the group list, in the same order as
  // the type items and the reaction's pages.
  d.targets = {"组合框2",
               {{TargetKind::kAllRows}, {TargetKind::kSelectedRow}, {TargetKind::kCheckedRows}},
               {FriendTargets("超级列表框_好友_列表_名单"), GroupTargets("超级列表框_群列表")},
               "组合框1"};
  // The type is stored as its item text, which is kFixedApiFriendType or kFixedApiGroupType.
  d.cells = {Cell(fixed_api::kType, P::kItemText, "组合框1"),
             Cell(fixed_api::kName, P::kTargetName), Cell(fixed_api::kUserName, P::kTargetUserName),
             Cell(fixed_api::kSeq, P::kTargetSeq)};
  d.number_changed_row = true;
  d.select_written_row = true;
  return d;
}

}  // namespace ui
