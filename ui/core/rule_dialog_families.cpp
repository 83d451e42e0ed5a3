/*
 * Builds the descriptions of the group and friend keyword-reply dialogs and of the
 * friend-verification dialog, and hands out one shared description per rule family. Each builder
 * starts from Framed, which sets the window, the list and its columns, then adds the controls and
 * their reactions, the required boxes, the target choice and the cell sources. The edit operation
 * later turns those cell sources into rule rows. DescribeRuleDialog builds all twelve descriptions
 * in function-local statics on its first call and returns a pointer to the one for the asked
 * family.
 */
#include "ui/core/rule_dialog_description.h"
#include "ui/core/rule_dialog_guards.h"
#include "ui/core/rule_dialog_parts.h"
#include "ui/core/rule_dialog_timed.h"
#include "ui/core/rule_dialog_transfers.h"

namespace ui {

using rules::FieldForm;
using rules::RuleFamilyId;

namespace {

using K = ControlKind;
using P = PartKind;
namespace answer = base::answer_rule;
namespace verification = base::verification_rule;

// The same name serves the control, the required list and the keyword cell, which keeps all three
// in step.
constexpr const char* kKeywordBox = "编辑框_收到关键字";

// The reply box's help, which stays in the box until the user replaces it.
constexpr const char* kKeywordReplyHelp =
    "匹配方式 精准：好友的内容必须和规则关键字完全一样。\n"
    "匹配方式 模糊：好友的内容含有规则关键字即可。\n"
    "回复方式 固定：即回复所有输入内容。\n"
    "回复方式 随机：在输入的内容中随机取出某行内容作为回复。\n"
    "规则创建完成后，关闭本窗口生效，只对勾选的规则进行监控。";

// The keyword-reply dialogs of groups and friends share everything but names and targets.
struct KeywordReplyNames {
  // Identifies which family the built description belongs to.
  RuleFamilyId family;
  // The window's name and the text of its title.
  std::string window, title;
  // Headers of list column 1, which holds the target name, and of column 7, which holds the user
  // name and has width 0.
  std::string target_column, user_name_column;
  // Names of the label controls beside the keyword box, the type combo and the mode combo.
  std::string keyword_label, type_label, mode_label;
  // The three items of the target combo; the caller's TargetSpec choices are picked by these
  // items' positions.
  std::vector<std::string> target_items;
  // Names of the two buttons that act on the reply box: picking a picture and inserting an emoji.
  std::string picture_button, emoji_button;
};

// Builds everything except the targets, which each caller sets because the choices and sources
// differ between groups and friends.
RuleDialogDescription KeywordReplyDialog(const KeywordReplyNames& n) {
  RuleDialogDescription d = Framed({.family = n.family,
                                    .window = n.window,
                                    .title = n.title,
                                    .width = 640,
                                    .height = 480,
                                    .title_label = "标签1",
                                    .close_button = "超级按钮2",
                                    .list = "超级列表框1",
                                    .columns = {{"序号", 50},
                                                {n.target_column, 80},
                                                {"收到关键字", 100},
                                                {"匹配", 60},
                                                {"类型", 60},
                                                {"发送内容", 160},
                                                {"发送方式", 60},
                                                {n.user_name_column, 0},
                                                {"固定标识", 0}}});
  d.menu = kDeleteMenu;
  // Each control carries its row, from 0 to 3: the target and keyword, the three combos, the reply
  // box, then the buttons.
  d.controls = {
      Label("标签2", "监控对象", 0),
      Combo("组合框1", n.target_items, 0),
      Label(n.keyword_label, "收到内容", 0),
      {.kind = K::kLineEdit, .name = kKeywordBox, .row = 0},
      Label("标签3", "匹配方式", 1),
      Combo("组合框2", {"精准", "模糊"}, 1),
      Label(n.type_label, "回复类型", 1),
      Combo("组合框3", {"文本", "图片"}, 1),
      Label(n.mode_label, "回复方式", 1),
      Combo("组合框4", {"固定", "随机"}, 1),
      {.kind = K::kTextEdit, .name = kReplyBox, .text = kKeywordReplyHelp, .row = 2},
      Button("超级按钮_选择文件1", "清空", ButtonAction::kClearText, 3, kReplyBox),
      Button(n.picture_button, "选择图片", ButtonAction::kPickPicture, 3, kReplyBox),
      Button(n.emoji_button, "插入表情", ButtonAction::kInsertEmoji, 3, kReplyBox),
      Button("超级按钮1", "修改规则", ButtonAction::kChange, 3),
      Button("超级按钮3", "创建规则", ButtonAction::kAdd, 3),
  };
  d.reactions = {ReplyTypeReaction("组合框3", "组合框4")};
  // An empty keyword box or reply box stops the edit and takes the focus, checked keyword first.
  // The reply box starts holding the help text, so it is not empty until the user clears it.
  d.required = {kKeywordBox, kReplyBox};
  // One source per rule column. The reply text is stored in the kBreaksAsBr form, the keyword in
  // its default form, the combos by their item text, and the target's name, user name and seq fill
  // their own columns.
  d.cells = {Cell(answer::kName, P::kTargetName),
             Cell(answer::kKeyword, P::kText, kKeywordBox),
             Cell(answer::kMatch, P::kItemText, "组合框2"),
             Cell(answer::kType, P::kItemText, "组合框3"),
             Cell(answer::kContent, P::kText, kReplyBox, FieldForm::kBreaksAsBr),
             Cell(answer::kMode, P::kItemText, "组合框4"),
             Cell(answer::kUserName, P::kTargetUserName),
             Cell(answer::kSeq, P::kTargetSeq)};
  // Marks which box is the reply box for this family.
  d.reply_box = kReplyBox;
  return d;
}

RuleDialogDescription GroupAnswerDialog() {
  RuleDialogDescription d = KeywordReplyDialog({
      .family = RuleFamilyId::kGroupAnswer,
      .window = "GroupAutoReplyRulesWindow",
      .title = "群自动回复",
      .target_column = "监控对群",
      .user_name_column = "群标识",
      .keyword_label = "透明标签4",
      .type_label = "透明标签5",
      .mode_label = "透明标签6",
      .target_items = {"全部群", "选中群", "勾选群"},
      .picture_button = "超级按钮_好友_列表_发起聊天6",
      .emoji_button = "超级按钮_好友_列表_插入表情",
  });
  // Index i of 组合框1 picks choices[i]: 0 all rows, 1 the selected row, 2 the checked rows, all read
  // from the group list table. There is no source combo, so its single source is always used.
  d.targets = {"组合框1",
               {{TargetKind::kAllRows}, {TargetKind::kSelectedRow}, {TargetKind::kCheckedRows}},
               {GroupTargets("超级列表框_群列表")},
               {}};
  return d;
}

RuleDialogDescription FriendAnswerDialog() {
  // Differs from the group dialog only in its targets and in the list-click setting. Choice 0
  // writes a single rule named by the literal text rather than one rule per friend.
  RuleDialogDescription d = KeywordReplyDialog({
      .family = RuleFamilyId::kFriendAnswer,
      .window = "FriendAutoReplyRulesWindow",
      .title = "好友自动回复 - 创建规则",
      .target_column = "监控对象",
      .user_name_column = "发送标识",
      .keyword_label = "透明标签1",
      .type_label = "透明标签2",
      .mode_label = "透明标签3",
      .target_items = {"全部好友", "选中的好友", "勾选的好友"},
      .picture_button = "超级按钮_选择文件",
      .emoji_button = "超级按钮_好友_列表_发起聊天2",
  });
  // Checked friends are named by their remark name, the selected one by its nickname.
  d.targets = {"组合框1",
               {{TargetKind::kOneLiteral, "全部好友"},
                {TargetKind::kSelectedRow},
                {TargetKind::kCheckedRows, {}, base::friend_list::kRemark}},
               {FriendTargets("超级列表框_好友_列表_名单")},
               {}};
  // Set here and in neither of the other two dialogs built in this file.
  d.list_click.pass_check_to_rule_table = true;
  return d;
}

// Has no target combo, so each edit writes exactly one rule with empty target texts, and its cell
// sources name no target parts.
RuleDialogDescription VerificationDialog() {
  RuleDialogDescription d =
      Framed({.family = RuleFamilyId::kVerification,
              .window = "FriendRequestRulesWindow",
              .title = "好友验证智能处理",
              .width = 560,
              .height = 400,
              .title_label = "标签2",
              .close_button = "超级按钮8",
              .list = "超级列表框1",
              .columns = {{"序号", 50}, {"收到内容", 210}, {"处理方式", 80}, {"回复内容", 190}},
              .title_text = "好友验证-自动处理"});
  // Title texts shown above the list, one per column.
  d.list_title_labels = {"序号", "收到的内容", "处理方式", "回复内容"};
  d.menu = kDeleteMenu;
  // Both edit boxes start disabled and hold fixed text, which is what the first item of each combo
  // stands for.
  d.controls = {
      Combo("组合框1", {"收到所有内容", "收到指定内容"}, 0),
      {.kind = K::kLineEdit, .name = "编辑框1", .text = "所有内容", .row = 0, .disabled = true},
      Combo("组合框2", {"通过验证", "通过并回复"}, 1),
      Label("标签5", "回复的内容", 1),
      {.kind = K::kLineEdit, .name = "编辑框2", .text = "无", .row = 1, .disabled = true},
      Button("超级按钮2", "修改规则", ButtonAction::kChange, 2),
      Button("超级按钮1", "创建规则", ButtonAction::kAdd, 2),
  };
  // Each reaction maps its combo's index to a setting. Index 0 puts back the fixed text and
  // disables the box; index 1 clears it and enables it for typing.
  d.reactions = {
      {"组合框1",
       {{{.control = "编辑框1", .text = "所有内容", .enabled = false}},
        {{.control = "编辑框1", .text = "", .enabled = true}}},
       {}},
      {"组合框2",
       {{{.control = "编辑框2", .text = "不回复", .enabled = false}},
        {{.control = "编辑框2", .text = "", .enabled = true}}},
       {}},
  };
  // A disabled box still holds its fixed text, so it passes this check; after the second item
  // clears it, the user must fill it.
  d.required = {"编辑框1", "编辑框2"};
  // Column 0 is left out, as it is in every description, since the writer owns it.
  d.cells = {Cell(verification::kGreeting, P::kText, "编辑框1"),
             Cell(verification::kKind, P::kItemText, "组合框2"),
             Cell(verification::kReply, P::kText, "编辑框2")};
  return d;
}

}  // namespace

// Every description, including those built in other files, is made once on the first call and
// lives until the program ends, so the returned pointers stay valid for every caller.
const RuleDialogDescription* DescribeRuleDialog(RuleFamilyId family) {
  static const RuleDialogDescription group_answer = GroupAnswerDialog();
  static const RuleDialogDescription friend_answer = FriendAnswerDialog();
  static const RuleDialogDescription verification = VerificationDialog();
  static const RuleDialogDescription group_time = GroupTimedSendDialog();
  static const RuleDialogDescription friend_time = FriendTimedSendDialog();
  static const RuleDialogDescription group_harass = GroupFloodGuardDialog();
  static const RuleDialogDescription group_advertisement = GroupAdFilterDialog();
  static const RuleDialogDescription group_lock = GroupNameLockDialog();
  static const RuleDialogDescription member_lock = MemberLockDialog();
  static const RuleDialogDescription transfer_answer = TransferAnswerDialog();
  static const RuleDialogDescription transfer_add_group = TransferAddGroupDialog();
  static const RuleDialogDescription fixed_api = FixedApiDialog();
  switch (family) {
    case RuleFamilyId::kGroupAnswer:
      return &group_answer;
    case RuleFamilyId::kFriendAnswer:
      return &friend_answer;
    case RuleFamilyId::kVerification:
      return &verification;
    case RuleFamilyId::kGroupTime:
      return &group_time;
    case RuleFamilyId::kFriendTime:
      return &friend_time;
    case RuleFamilyId::kGroupHarass:
      return &group_harass;
    case RuleFamilyId::kGroupAdvertisement:
      return &group_advertisement;
    case RuleFamilyId::kGroupLock:
      return &group_lock;
    case RuleFamilyId::kMemberLock:
      return &member_lock;
    case RuleFamilyId::kTransferAnswer:
      return &transfer_answer;
    case RuleFamilyId::kTransferAddGroup:
      return &transfer_add_group;
    case RuleFamilyId::kFixedApi:
      return &fixed_api;
    // Any family not listed above gets nullptr.
    default:
      return nullptr;
  }
}

}  // namespace ui
