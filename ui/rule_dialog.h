#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/table.h"
#include "base/thread_host.h"
#include "rules/rule_loaders.h"
#include "rules/timed_sends.h"
#include "ui/core/rule_dialog_description.h"
#include "ui/core/rule_dialog_editing.h"
#include "ui/core/rule_dialog_saving.h"
#include "ui/frameless_window.h"

class QPushButton;
class QTimer;
class QTreeView;

namespace base {
class AppState;
}

namespace ui {

class WindowOutlet;

class TableModel;

// What a rule dialog needs of the program around it.
struct RuleDialogContext {
  base::AppState* app = nullptr;
  rules::TimedSendTicks ticks;
  // The open-file dialog of "选择图片" (no filter, no initial folder): the chosen path, empty
  // when none was chosen. Unset: the system's dialog.
  std::function<QString(QWidget* parent)> pick_file;
  // The id of the row the user has selected in a target table's view (0 for none).
  std::function<base::RowId(const base::Table& table)> selected_row;
  // Brings a main-window page forward, for choices that name one.
  std::function<void(const std::string& page)> show_main_page;
  // Where controls preset from the clock read the time; empty: the system clock.
  rules::Clock clock;
  // The rule engine, for the requests a dialog sends before it saves (the group-name lock's
  // renames). Unset: such a dialog saves at once and sends nothing.
  webclient::RuleEngine* rule_engine = nullptr;
};

// Every rule dialog: one window class built from its family's description. It edits a copy of
// the family's rules in its own list, filled from the rule file when it opens; its "×" (and a
// close from the window manager) writes the file from the list, refills the family's rule
// table and destroys the dialog.
class RuleDialog : public FramelessWindow {
  Q_OBJECT

 public:
  // Opens the family's dialog, or brings the one already open forward. nullptr for a family
  // that has no dialog.
  static RuleDialog* Open(const RuleDialogContext& context, rules::RuleFamilyId family);
  [[nodiscard]] static RuleDialog* FindOpen(rules::RuleFamilyId family);

  RuleDialog(RuleDialogContext context, const ui::RuleDialogDescription& description);
  ~RuleDialog() override;

  [[nodiscard]] base::Table& List() const { return *list_; }
  [[nodiscard]] QTreeView* ListView() const { return view_; }
  [[nodiscard]] QPushButton* CloseButton() const { return close_button_; }
  // The dialog's picker list and its view; nullptr when the dialog has none.
  [[nodiscard]] base::Table* Picker() const { return picker_.get(); }
  [[nodiscard]] QTreeView* PickerView() const { return picker_view_; }
  // True while the rule file is still being read into the list.
  [[nodiscard]] bool IsFilling() const { return fill_thread_ != 0; }
  // True while a worker saves the rules; the dialog waits hidden until it has.
  [[nodiscard]] bool IsSaving() const { return saving_; }
  // The inputs as the edit operation reads them.
  [[nodiscard]] ui::ControlValues Values() const;

 protected:
  void OnCloseButton() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls(QWidget* content);
  QWidget* BuildControl(const ui::DialogControl& control, QWidget* parent);
  void BuildMenu();
  void ApplyClockPresets();
  void BuildPicker(QWidget* content);
  void StartFill();
  void CheckFillEnded();
  void Edit(int mode);
  void RunButton(const ui::DialogControl& control);
  void ApplyReaction(const ui::ComboReaction& reaction, int index);
  void ApplyEffect(const ui::ControlEffect& effect);
  void OnListClicked();
  void SelectListRow(int row);
  void SaveOnWorker();
  void CheckSaveEnded();
  void SearchPicker();
  void ShowPickerRows(int search, std::vector<std::vector<std::string>> rows);
  void ShowSaveFailure();

  RuleDialogContext context_;
  const ui::RuleDialogDescription& description_;
  std::shared_ptr<base::Table> list_;
  TableModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  std::shared_ptr<base::Table> picker_;
  TableModel* picker_model_ = nullptr;
  QTreeView* picker_view_ = nullptr;
  int last_search_ = 0;                   // only the latest search's rows are shown
  std::shared_ptr<WindowOutlet> outlet_;  // a search's rows come back through it
  QPushButton* close_button_ = nullptr;
  std::map<std::string, QWidget*> controls_;
  // Where the group rename log stood before the list was filled: the renames after it are
  // replayed on the rules when they are saved.
  std::size_t renames_seen_ = 0;
  base::ThreadId fill_thread_ = 0;
  QTimer* fill_watch_ = nullptr;
  ui::RuleSave save_;
  QTimer* save_watch_ = nullptr;
  bool saving_ = false;
  bool closing_ = false;
};

}  // namespace ui
