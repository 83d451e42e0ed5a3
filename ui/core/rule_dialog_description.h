#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.h"
#include "base/tables.h"
#include "base/text.h"
#include "rules/rule_catalogue.h"

namespace webclient {
struct WebClient;
}
namespace rules {
struct RuleRow;
}

namespace ui {

// Every rule dialog is one window class filled from one of these descriptions: what it shows,
// how its inputs become rule rows, and which targets a rule is written for. The window only
// builds the controls and hands their values to the editing functions (rule_dialog_editing.h).

enum class ControlKind {
  kLabel,
  kLineEdit,  // one line
  kTextEdit,  // several lines, vertical scroll bar
  kComboBox,  // drop-down list
  kButton,
};

// What a button does when it is clicked.
enum class ButtonAction {
  kNone,
  kAdd,             // the edit operation with mode 1
  kChange,          // the edit operation with mode 2
  kClearText,       // empties `target`
  kPickPicture,     // an open-file dialog; the chosen path becomes `target`'s text
  kInsertEmoji,     // opens the emoji picker
  kPasteText,       // `target`'s text becomes the clipboard's
  kDeleteSelected,  // deletes the rule list's selected row
  kSearchPicker,    // fills the dialog's picker list from its search (only while signed in)
};

enum class MenuAction { kNone, kDeleteSelected, kDeleteAll };

// What a control takes from the clock when its dialog opens.
enum class ClockPreset {
  kNone,
  kCurrentHour,    // a drop-down list of the hours 0 to 23: the current local hour's item
  kCurrentMinute,  // a box: the current local minute as decimal text
};

struct DialogControl {
  ControlKind kind;
  std::string name;                // objectName
  std::string text;                // caption, or the box's initial text
  std::vector<std::string> items;  // drop-down items
  int initial_index = 0;
  // Layout row below the rule list; controls of one row go left to right. Negative rows go
  // above the lists, in their order.
  int row = 0;
  int width = 0;  // pixels; 0 lets the layout decide
  bool digits_only = false;
  bool decimal = false;    // a decimal number
  bool read_only = false;  // read-only with the system background
  bool disabled = false;
  ButtonAction action = ButtonAction::kNone;
  std::string target;  // the box a button acts on
  ClockPreset clock_preset = ClockPreset::kNone;
};

// A change to one control when a drop-down list's item is chosen. Unset members stay.
struct ControlEffect {
  std::string control;
  std::optional<std::string> text;
  // true: editable with a white background; false: read-only with the system background.
  std::optional<bool> editable;
  std::optional<bool> enabled;
  std::optional<bool> digits_only;
  std::optional<std::vector<std::string>> items;
  std::optional<int> index;
};

struct ComboReaction {
  std::string combo;
  std::vector<std::vector<ControlEffect>> per_item;  // by item index; missing: nothing
  // The main window's page to bring forward for each item (empty: none).
  std::vector<std::string> main_window_page;
};

// One piece of a cell's text; a cell is its pieces joined.
enum class PartKind {
  kLiteral,         // `value`
  kTargetName,      // the target's name, user name or stable id
  kTargetUserName,
  kTargetSeq,
  kText,         // the text of the box `value`, in `form`
  kItemText,     // the chosen item text of the drop-down list `value`
  kIndex,        // the chosen index of `value`, as decimal text
  kHourOfIndex,  // the chosen index of `value` as the stored hour (" 24" for 0)
  kMappedIndex,  // `mapped` at the chosen index of `value`
};

struct CellPart {
  PartKind kind;
  std::string value;
  rules::FieldForm form = rules::FieldForm::kAsTyped;
  std::vector<std::string> mapped;
};

struct CellSource {
  int column;
  std::vector<CellPart> parts;
};

// Where targets come from: a main-window table (or the dialog's own second list) and its
// columns.
struct TargetSource {
  std::string table;
  int name_column = base::group_list::kName;
  int user_name_column = base::group_list::kUserName;
  int seq_column = base::group_list::kSeq;
};

enum class TargetKind {
  kAllRows,      // every row, first to last
  kSelectedRow,  // the selected row; with none, one target with empty texts
  kCheckedRows,  // every checked row, in order
  kOneLiteral,   // one target named `literal_name`, with empty user name and stable id
};

struct TargetChoice {
  TargetKind kind;
  std::string literal_name;
  int name_column = -1;  // overrides the source's name column (-1: the source's)
  // The selected row is a target only when its user name is not empty (no row selected:
  // nothing is written).
  bool selected_needs_user_name = false;
};

struct TargetSpec {
  std::string combo;  // the target choice; empty: the dialog writes one row without a target
  std::vector<TargetChoice> choices;  // by item index of `combo`
  std::vector<TargetSource> sources;
  std::string source_combo;  // picks the source by its index; empty: sources[0]
};

struct ListClick {
  // Passes the clicked rule's check state to the same rule in the family's rule table.
  bool pass_check_to_rule_table = false;
  // Fills boxes from the selected rule's cells: (column, box).
  std::vector<std::pair<int, std::string>> load_cells;
};

// A list of the dialog's own, with check boxes, shown above the rule list and filled by a search
// over a main-window table (a worker runs it on copies of the rows). Targets come from it when a
// TargetSource names it.
struct PickerList {
  std::string name;  // objectName, and the table name a TargetSource uses
  std::vector<base::Column> columns;
  std::string source_table;  // the table searched
  std::string column_combo;  // its chosen index picks the compared column of `search_columns`
  std::vector<int> search_columns;
  std::string text_box;  // the search text
};

// Main-window pages that a drop-down choice can bring forward (ComboReaction::main_window_page).
inline constexpr std::string_view kMainFriendListPage = "好友列表";
inline constexpr std::string_view kMainGroupPage = "群组管理";

// A box whose text a rule acts on (a name, an amount, a count), checked after the required
// boxes: a text that `accepts` refuses gives the box the focus, the dialog says `problem`, and
// nothing is written. A number box refuses anything but a plain decimal number, empty included:
// the engine skips a rule whose number is none (it logs so), so the owner would get a rule that
// does nothing.
struct CheckedBox {
  std::string box;
  bool (*accepts)(std::string_view text) = nullptr;
  std::string problem;
  // Checked only while this drop-down list is on `when_index` (a box that holds a number for
  // one choice only); empty: always.
  std::string when_combo;
  int when_index = 0;
};

// The checks of number boxes: an amount may have a decimal point, a count may not.
[[nodiscard]] inline bool IsAmount(std::string_view text) { return base::IsPlainDecimal(text); }
[[nodiscard]] inline bool IsCount(std::string_view text) {
  return base::PlainCount(text).has_value();
}

struct MenuItem {
  std::string text;
  MenuAction action;
};

// What a window says when an amount box holds no plain number ("￥5", "５", empty).
inline constexpr std::string_view kAmountNotANumber = "转帐金额请填写数字，如 5 或 0.01";

struct RuleDialogDescription {
  rules::RuleFamilyId family;
  std::string window_name;   // objectName
  std::string window_title;  // the window's caption
  int width = 0, height = 0;
  std::string title_label_name, title_text;
  std::string close_button_name;

  std::string list_name;
  std::vector<base::Column> list_columns;
  std::vector<std::string> list_title_labels;  // a row of labels above the list
  ListClick list_click;
  std::vector<MenuItem> menu;  // empty: no menu

  std::vector<DialogControl> controls;
  std::vector<ComboReaction> reactions;

  std::vector<std::string> required;  // boxes that must not be empty, in order
  std::vector<CheckedBox> checked;    // then these, in order
  TargetSpec targets;
  std::vector<CellSource> cells;  // every column from 1 that the row writer fills
  bool number_changed_row = false;  // mode 2 also writes column 0 := index + 1
  bool select_written_row = false;
  bool needs_sign_in = false;  // adding and changing do nothing while signed out
  bool fill_on_window_thread = false;
  std::string reply_box;  // a press in it closes the emoji picker; empty: none
  // Work that must come before the rules are saved and may take long (requests to the service).
  // Set: closing hands copies of the list's rules to a worker that runs this, then writes the
  // file once, with the rules as this work left them, and refills the rule table, while the
  // dialog waits hidden. Unset: saved at once.
  using BeforeSave = void (*)(webclient::WebClient& client, std::vector<rules::RuleRow>& rules);
  BeforeSave before_save_on_worker = nullptr;
  std::optional<PickerList> picker;
  // A button kept disabled while the edit operation writes rows, so that it cannot run twice
  // over each other; empty: none.
  std::string button_disabled_while_writing;
};

// The description of a family's dialog; nullptr for a family that has no dialog of its own
// (the prepaid-code classes, edited in the transfer page's list and the class editor).
[[nodiscard]] const RuleDialogDescription* DescribeRuleDialog(rules::RuleFamilyId family);

}  // namespace ui
