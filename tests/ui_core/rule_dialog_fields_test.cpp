// A dialog writes a rule into the rule table cell by cell, and the rule file takes each key's
// value from the column the catalogue names. Both sides name their columns on their own, so
// these cases tie them together through what the user sees: each key of the file must get its
// value from the one control (or target) that the dialog shows for it.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rule_dialog_test_support.h"
#include "rules/rule_catalogue.h"
#include "ui/core/rule_dialog_description.h"
#include "ui/core/rule_dialog_parts.h"

namespace {

using ui::PartKind;
using rules::RuleFamilyId;
using P = PartKind;

// Where a key's value comes from: the first piece of its cell.
struct Source {
  const char* key;
  PartKind kind;
  std::string value = {};  // the control, for pieces that read one
};

struct FamilyCase {
  RuleFamilyId family;
  std::vector<Source> sources;  // one per key of the family's file
};

const std::string kReplyBox = ui::kReplyBox;

const std::vector<Source> kAnswerSources = {
    {"NickName", P::kTargetName},       {"keyword", P::kText, "编辑框_收到关键字"},
    {"match", P::kItemText, "组合框2"}, {"type", P::kItemText, "组合框3"},
    {"content", P::kText, kReplyBox},   {"fixed", P::kItemText, "组合框4"},
    {"UserName", P::kTargetUserName},   {"seq", P::kTargetSeq}};

// The timed sends share everything from the send time on.
std::vector<Source> TimedSources(std::vector<Source> head) {
  for (Source s : std::vector<Source>{{"time", P::kIndex, "组合框2"},
                                      {"type", P::kItemText, "组合框3"},
                                      {"fixed", P::kItemText, "组合框4"},
                                      {"content", P::kText, kReplyBox},
                                      {"UserName", P::kTargetUserName},
                                      {"hour", P::kHourOfIndex, "组合框2"},
                                      {"Minute", P::kText, "编辑框1"},
                                      {"seq", P::kTargetSeq}}) {
    head.push_back(s);
  }
  return head;
}

const FamilyCase kCases[] = {
    {RuleFamilyId::kGroupAnswer, kAnswerSources},
    {RuleFamilyId::kFriendAnswer, kAnswerSources},
    {RuleFamilyId::kGroupTime,
     TimedSources({{"NickName", P::kTargetName}, {"TimeType", P::kMappedIndex, "组合框5"}})},
    {RuleFamilyId::kFriendTime, TimedSources({{"NickName", P::kTargetName}})},
    {RuleFamilyId::kGroupHarass,
     {{"NickName", P::kTargetName},
      {"type", P::kMappedIndex, "组合框_类型"},
      {"Company", P::kText, "编辑框1"},
      {"Number", P::kText, "编辑框2"},
      {"delete", P::kItemText, "组合框_处理方式"},
      {"content", P::kText, "编辑框3"},
      {"UserName", P::kTargetUserName},
      {"seq", P::kTargetSeq}}},
    {RuleFamilyId::kGroupAdvertisement,
     {{"NickName", P::kTargetName},
      {"keyword", P::kText, "编辑框_关键字"},
      {"delete", P::kItemText, "组合框_处理方式"},
      {"content", P::kText, "编辑框_提示语"},
      {"UserName", P::kTargetUserName},
      {"seq", P::kTargetSeq}}},
    {RuleFamilyId::kGroupLock,
     {{"NickName", P::kTargetName},
      {"Title", P::kText, "编辑框1"},
      {"mode", P::kItemText, "组合框2"},
      {"Prompt", P::kMappedIndex, "组合框3"},
      {"content", P::kText, "编辑框2"},
      {"FromUserName", P::kTargetUserName},
      {"seq", P::kTargetSeq}}},
    {RuleFamilyId::kMemberLock,
     {{"NickName", P::kTargetName},
      {"Type", P::kItemText, "组合框2"},
      {"Range", P::kText, "编辑框1"},
      {"mode", P::kItemText, "组合框4"},
      {"Prompt", P::kMappedIndex, "组合框3"},
      {"content", P::kText, "编辑框2"},
      {"FromUserName", P::kTargetUserName},
      {"seq", P::kTargetSeq}}},
    {RuleFamilyId::kVerification,
     {{"keyword", P::kText, "编辑框1"},
      {"fixed", P::kItemText, "组合框2"},
      {"content", P::kText, "编辑框2"}}},
    {RuleFamilyId::kTransferAnswer,
     {{"money", P::kText, "编辑框1"},
      {"type", P::kMappedIndex, "组合框1"},
      {"fixed", P::kItemText, "组合框2"},
      {"content", P::kText, "编辑框3"}}},
    {RuleFamilyId::kTransferAddGroup,
     {{"money", P::kText, "编辑框2"},
      {"NickName", P::kTargetName},
      {"content", P::kText, "编辑框4"},
      {"FromUserName", P::kTargetUserName},
      {"seq", P::kTargetSeq}}},
    {RuleFamilyId::kFixedApi,
     {{"type", P::kItemText, "组合框1"},
      {"NickName", P::kTargetName},
      {"UserName", P::kTargetUserName},
      {"seq", P::kTargetSeq}}},
};

TEST(RuleDialogFields, EachKeyTakesItsValueFromItsOwnControl) {
  for (const FamilyCase& c : kCases) {
    const rules::RuleFamily& family = rules::GetRuleFamily(c.family);
    SCOPED_TRACE(std::string(family.file_name));
    const ui::RuleDialogDescription& dialog = rule_dialog_test::Dialog(c.family);

    std::map<int, const ui::CellSource*> cells;
    for (const ui::CellSource& cell : dialog.cells) {
      EXPECT_TRUE(cells.emplace(cell.column, &cell).second)
          << "column " << cell.column << " written twice";
    }
    std::map<std::string, Source> expected;
    for (const Source& source : c.sources) expected.emplace(source.key, source);

    std::set<int> field_columns;
    for (const rules::RuleField& field : family.fields) {
      const std::string key(field.key);
      field_columns.insert(field.column);
      const auto source = expected.find(key);
      if (source == expected.end()) {
        ADD_FAILURE() << key << ": a key the cases do not know";
        continue;
      }
      const auto cell = cells.find(field.column);
      if (cell == cells.end() || cell->second->parts.empty()) {
        ADD_FAILURE() << key << ": the dialog writes nothing into column " << field.column;
        continue;
      }
      const ui::CellPart& part = cell->second->parts.front();
      EXPECT_EQ(part.kind, source->second.kind)
          << key << " (column " << field.column << ") comes from the wrong kind of input";
      EXPECT_EQ(part.value, source->second.value)
          << key << " (column " << field.column << ") comes from the wrong control";
      // The file stores what the dialog put into the cell, so a line-break form the file
      // expects must be the one the dialog applied.
      if (field.form == rules::FieldForm::kBreaksAsBr ||
          field.form == rules::FieldForm::kBreaksAsBrBlank) {
        EXPECT_EQ(part.form, field.form) << key;
      }
      expected.erase(source);
    }
    for (const auto& [key, source] : expected) ADD_FAILURE() << key << ": not in the catalogue";
    for (const auto& [column, cell] : cells) {
      EXPECT_TRUE(field_columns.contains(column))
          << "the dialog writes column " << column << ", which no key of the file stores";
    }
  }
}

// The loader fills a rule's user name from its chat's name or stable id, in the columns the
// catalogue names; the dialog must have written the target into those same columns.
TEST(RuleDialogFields, TheLoaderLooksUpTargetsWhereTheDialogWroteThem) {
  for (const FamilyCase& c : kCases) {
    const rules::RuleFamily& family = rules::GetRuleFamily(c.family);
    if (family.lookup == rules::UserNameLookup::kNone) continue;
    SCOPED_TRACE(std::string(family.file_name));
    std::map<PartKind, int> target_columns;
    for (const ui::CellSource& cell : rule_dialog_test::Dialog(c.family).cells) {
      if (!cell.parts.empty()) target_columns.emplace(cell.parts.front().kind, cell.column);
    }
    EXPECT_EQ(target_columns[P::kTargetName], family.name_column);
    EXPECT_EQ(target_columns[P::kTargetUserName], family.user_name_column);
    EXPECT_EQ(target_columns[P::kTargetSeq], family.seq_column);
  }
}

}  // namespace
