/*
 * Builds a rule editing window from a RuleDialogDescription: a list of rules under optional column
 * titles, an optional picker list, and rows of labels, boxes, combos and buttons, all kept in
 * controls_ by name. On opening, the list is filled from the family's rule file, either on a
 * thread or at once. Buttons run EditRules against the list, combos apply their reactions, and the
 * picker searches on a worker whose results come back through the outlet. The close button writes
 * the list over the rule file, directly or on a worker, and the window closes only once the write
 * has succeeded; closing_, saving_ and fill_thread_ keep it from acting during a fill or a save.
 */
#include "ui/rule_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/app_state.h"
#include "rules/rule_file.h"
#include "ui/core/group_picker_search.h"
#include "ui/core/rule_dialog_timed.h"
#include "ui/emoji_picker_window.h"
#include "ui/table_model.h"
#include "ui/text_box.h"
#include "ui/window_outlet.h"
#include "ui/window_parts.h"

namespace ui {
namespace {

using ui::ButtonAction;
using ui::ControlKind;

// Height of the title row; the content area starts below it, and the column titles are 3 pixels
// shorter.
constexpr int kTitleRowHeight = 25;
// Poll interval in milliseconds, shared by the fill watch and the save watch.
constexpr int kFillWatchMs = 20;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The validator is a child of the box, so it goes with the box; nullptr lifts any filter, the
// decimal one included.
void SetDigitsOnly(QLineEdit* box, bool digits_only) {
  if (!digits_only) {
    box->setValidator(nullptr);
    return;
  }
  // An empty box also matches, so the box can still be cleared.
  box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), box));
}

// Used when the context gives no file picker; a cancelled dialog returns an empty path, which
// RunButton ignores.
QString SystemPickFile(QWidget* parent) { return QFileDialog::getOpenFileName(parent); }

}  // namespace

// At most one dialog per family: a second call raises the one already open instead of building
// another. A family without a description gets nullptr and no window.
RuleDialog* RuleDialog::Open(const RuleDialogContext& context, rules::RuleFamilyId family) {
  RuleDialog* dialog = FindOpen(family);
  if (dialog == nullptr) {
    const ui::RuleDialogDescription* description = ui::DescribeRuleDialog(family);
    if (description == nullptr) return nullptr;
    dialog = new RuleDialog(context, *description);
    dialog->show();
  }
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

// Dialogs that are already closing are skipped, so opening again during a close builds a fresh
// dialog rather than returning the one going away.
RuleDialog* RuleDialog::FindOpen(rules::RuleFamilyId family) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<RuleDialog*>(widget);
    if (dialog != nullptr && !dialog->closing_ && dialog->description_.family == family)
      return dialog;
  }
  return nullptr;
}

// The order of steps matters: the list and the outlet exist before the controls that use them, the
// menu needs view_ from BuildControls, the presets need controls_ filled, and the group rename
// mark is taken before the fill, to be handed to RulesToSave at save time.
RuleDialog::RuleDialog(RuleDialogContext context, const ui::RuleDialogDescription& description)
    : FramelessWindow(nullptr, QSize(description.width, description.height)),
      context_(std::move(context)),
      description_(description),
      list_(std::make_shared<base::Table>(description.list_name, description.list_columns)),
      outlet_(std::make_shared<WindowOutlet>(this)) {
  setObjectName(Q(description_.window_name));
  setWindowTitle(Q(description_.window_title));
  setAttribute(Qt::WA_DeleteOnClose);
  // A rule dialog left open does not keep the program running once the main window is gone.
  setAttribute(Qt::WA_QuitOnClose, false);
  AddTitleRow(description_.title_label_name.c_str(), Q(description_.title_text),
              description_.close_button_name.c_str());
  close_button_ = findChild<QPushButton*>(Q(description_.close_button_name));

  auto* content = new QWidget(this);
  // Inside a 1-pixel border, below the title row: a 400 x 300 dialog gets a 398 x 274 content area
  // at (1, 25).
  content->setGeometry(1, kTitleRowHeight, width() - 2, height() - kTitleRowHeight - 1);
  BuildControls(content);
  BuildMenu();
  ApplyClockPresets();
  renames_seen_ = context_.app->group_renames.Mark();
  StartFill();
}

RuleDialog::~RuleDialog() {
  outlet_->Close();
  // The models observe the lists, which go with the members, before the children would.
  delete model_;
  delete picker_model_;
}

void RuleDialog::BuildControls(QWidget* content) {
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 2, 8, 8);
  column->setSpacing(6);

  // The list under its heading, without a gap between them.
  auto* list_box = new QVBoxLayout;
  list_box->setSpacing(0);
  if (!description_.list_title_labels.empty()) {
    // Each title over its column, the last one taking what is left.
    auto* titles = new QHBoxLayout;
    titles->setSpacing(0);
    titles->setContentsMargins(1, 0, 1, 0);
    const auto& columns = description_.list_columns;
    // Each label takes its column's width except the last, which stretches; a label beyond the
    // listed columns keeps its natural width.
    for (std::size_t i = 0; i < description_.list_title_labels.size(); ++i) {
      auto* label = new QLabel(Q(description_.list_title_labels[i]), content);
      label->setAlignment(Qt::AlignCenter);
      label->setFixedHeight(kTitleRowHeight - 3);
      label->setStyleSheet(QStringLiteral("background:rgb(222,236,250);color:rgb(40,60,90)"));
      const bool last = i + 1 == description_.list_title_labels.size();
      if (!last && i < columns.size()) label->setFixedWidth(columns[i].width);
      titles->addWidget(label, last ? 1 : 0);
    }
    list_box->addLayout(titles);
  }

  model_ = new TableModel(*list_, this);
  view_ = new QTreeView(content);
  view_->setObjectName(Q(description_.list_name));
  ConfigureTableView(view_, model_);
  // The row of title labels is the list's heading: the list's own would repeat it.
  if (!description_.list_title_labels.empty()) view_->header()->hide();
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QTreeView::clicked, this, &RuleDialog::OnListClicked);
  list_box->addWidget(view_, 1);
  column->addLayout(list_box, 3);
  BuildPicker(content);
  // The picker goes above the list, with stretch 2 against the list's 3.
  if (picker_view_ != nullptr) column->insertWidget(0, picker_view_, 2);

  std::map<int, QHBoxLayout*> rows;
  bool has_text_edit_row = false;
  for (const ui::DialogControl& control : description_.controls) {
    // operator[] makes an empty entry for a new row number; the row's layout is made by its first
    // control, and controls join it from left to right in description order.
    QHBoxLayout*& row = rows[control.row];
    if (row == nullptr) row = new QHBoxLayout;
    QWidget* widget = BuildControl(control, content);
    controls_[control.name] = widget;
    const bool stretches = control.kind == ControlKind::kTextEdit ||
                           control.kind == ControlKind::kLineEdit ||
                           control.kind == ControlKind::kComboBox;
    if (control.width > 0) widget->setFixedWidth(control.width);
    // Only edit boxes and combos without a fixed width take spare width: a label next to a width-0
    // line edit keeps its size while the edit stretches.
    row->addWidget(widget, stretches && control.width == 0 ? 1 : 0);
    if (control.kind == ControlKind::kTextEdit) has_text_edit_row = true;
  }
  // Rows come in ascending number. Negative ones go at the top in that order, above the picker and
  // the list: rows -2, -1, 0 and 1 end up as -2, -1, picker, list, 0, 1.
  int above_lists = 0;  // where the next negative row goes
  for (auto& [number, row] : rows) {
    bool text_edit = false;
    for (int i = 0; i < row->count(); ++i) {
      // A row that holds a multi-line box gets stretch 2, so it grows with the window as the lists
      // do.
      text_edit |= qobject_cast<QPlainTextEdit*>(row->itemAt(i)->widget()) != nullptr;
    }
    if (number < 0) {
      column->insertLayout(above_lists++, row, 0);
    } else {
      column->addLayout(row, text_edit ? 2 : 0);
    }
  }
  if (!has_text_edit_row) column->addStretch(0);

  // QComboBox::activated fires only on the user's choice, so index changes made by ApplyEffect or
  // ApplyClockPresets set off no reaction.
  for (const ui::ComboReaction& reaction : description_.reactions) {
    auto* combo = qobject_cast<QComboBox*>(controls_[reaction.combo]);
    // controls_[...] leaves a null entry for an unknown name; that null, or a widget that is not a
    // combo, means no reaction, and Values skips such entries.
    if (combo == nullptr) continue;
    connect(combo, &QComboBox::activated, this,
            [this, &reaction](int index) { ApplyReaction(reaction, index); });
  }
  if (!description_.reply_box.empty()) {
    // Clicks on the reply box's viewport reach eventFilter, which closes the emoji picker.
    if (auto* box = qobject_cast<QPlainTextEdit*>(controls_[description_.reply_box])) {
      box->viewport()->installEventFilter(this);
    }
  }
}

QWidget* RuleDialog::BuildControl(const ui::DialogControl& control, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::kLabel:
      widget = new QLabel(Q(control.text), parent);
      break;
    case ControlKind::kLineEdit: {
      auto* box = new QLineEdit(Q(control.text), parent);
      SetDigitsOnly(box, control.digits_only);
      // The decimal filter, set afterwards, replaces the digits-only one: it takes 12, 12. and
      // 12.5, but not 1.2.3 or -1.
      if (control.decimal) {
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression("[0-9]*(\\.[0-9]*)?"), box));
      }
      widget = box;
      break;
    }
    case ControlKind::kTextEdit: {
      auto* box = new QPlainTextEdit(Q(control.text), parent);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      widget = box;
      break;
    }
    case ControlKind::kComboBox: {
      auto* combo = new QComboBox(parent);
      for (const std::string& item : control.items) combo->addItem(Q(item));
      combo->setCurrentIndex(control.initial_index);
      widget = combo;
      break;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(Q(control.text), parent);
      connect(button, &QPushButton::clicked, this, [this, &control] { RunButton(control); });
      widget = button;
      break;
    }
  }
  widget->setObjectName(Q(control.name));
  // Only the two kinds of text box take the read-only flag; the disabled flag applies to every
  // kind.
  if (control.kind == ControlKind::kLineEdit || control.kind == ControlKind::kTextEdit)
    SetBoxEditable(widget, !control.read_only);
  if (control.disabled) widget->setEnabled(false);
  return widget;
}

// Makes only the picker's table, model and view; BuildControls places the view. Without a picker,
// picker_ and picker_view_ stay null, and the rest of the dialog tests for that.
void RuleDialog::BuildPicker(QWidget* content) {
  if (!description_.picker) return;
  const ui::PickerList& picker = *description_.picker;
  picker_ = std::make_shared<base::Table>(picker.name, picker.columns);
  picker_model_ = new TableModel(*picker_, this);
  picker_view_ = new QTreeView(content);
  picker_view_->setObjectName(Q(picker.name));
  ConfigureTableView(picker_view_, picker_model_);
}

// Delete-selected removes the current row, if there is one, and delete-all empties the list; other
// actions do nothing here. The menu pops up where the list was right-clicked, mapped from the
// viewport to the screen.
void RuleDialog::BuildMenu() {
  if (description_.menu.empty()) return;
  auto* menu = new QMenu(this);
  menu->setObjectName("菜单");
  for (const ui::MenuItem& item : description_.menu) {
    QAction* action = menu->addAction(Q(item.text));
    connect(action, &QAction::triggered, this, [this, &item] {
      if (item.action == ui::MenuAction::kDeleteSelected) {
        const int row = SelectedTableRow(view_);
        if (row >= 0) list_->DeleteRow(row);
      } else if (item.action == ui::MenuAction::kDeleteAll) {
        list_->DeleteAllRows();
      }
    });
  }
  connect(view_, &QTreeView::customContextMenuRequested, this,
          [this, menu](QPoint at) { menu->popup(view_->viewport()->mapToGlobal(at)); });
}

void RuleDialog::ApplyClockPresets() {
  // The context may supply its own clock; without one, the system time is used.
  const auto now = context_.clock ? context_.clock() : std::chrono::system_clock::now();
  for (const ui::DialogControl& control : description_.controls) {
    const std::optional<ui::ControlValue> value = ui::ClockPresetValue(control, now);
    if (!value) continue;
    // Every described control is in controls_ by now; a combo takes the preset's index, any other
    // widget its text.
    QWidget* widget = controls_[control.name];
    if (auto* combo = qobject_cast<QComboBox*>(widget))
      combo->setCurrentIndex(value->index);
    else if (widget != nullptr)
      SetTextOfBox(widget, Q(value->text));
  }
}

void RuleDialog::StartFill() {
  base::AppState& app = *context_.app;
  // Only descriptions that do not ask for the window thread try a fill thread; otherwise the check
  // below loads the list in place.
  if (!description_.fill_on_window_thread) {
    fill_thread_ = rules::LoadRulesThread(app, description_.family, rules::kLoadIntoDialogList,
                                          list_, context_.ticks);
  }
  if (fill_thread_ == 0) {
    // Also when no thread could be started: an unfilled list would empty the file on "×".
    rules::LoadRules(app, description_.family, rules::kLoadIntoDialogList, list_.get(),
                     context_.ticks);
    return;
  }
  // Until the fill has ended, "×" would write a partial list over the file.
  CloseButton()->setEnabled(false);
  fill_watch_ = new QTimer(this);
  connect(fill_watch_, &QTimer::timeout, this, &RuleDialog::CheckFillEnded);
  // The fill thread is polled every 20 ms until it has ended.
  fill_watch_->start(kFillWatchMs);
}

void RuleDialog::CheckFillEnded() {
  // When the thread has ended, the watch stops and the close button works again.
  if (context_.app->threads.IsRunning(fill_thread_)) return;
  fill_thread_ = 0;
  fill_watch_->stop();
  CloseButton()->setEnabled(true);
}

// Combos give their text and index; line and multi-line boxes give their text with index -1.
// Labels, buttons and null entries are left out.
ui::ControlValues RuleDialog::Values() const {
  ui::ControlValues values;
  for (const auto& [name, widget] : controls_) {
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      values[name] = {combo->currentText().toStdString(), combo->currentIndex()};
    } else if (qobject_cast<const QLineEdit*>(widget) ||
               qobject_cast<const QPlainTextEdit*>(widget)) {
      values[name] = {TextOfBox(widget).toStdString(), -1};
    }
  }
  return values;
}

void RuleDialog::Edit(int mode) {
  base::AppState& app = *context_.app;
  // Targets come from the main window's tables, or from the dialog's own picker.
  auto table = [this, &app](std::string_view name) -> const base::Table* {
    // A picker table takes precedence over a main window table of the same name.
    if (picker_ != nullptr && name == picker_->Name()) return picker_.get();
    return app.tables.Find(name);
  };
  auto selected_row = [this](const base::Table& table) -> base::RowId {
    if (&table == picker_.get()) return SelectedTableRowId(picker_view_);
    // Without a selected_row callback, main window tables count as having no selected row (row id
    // 0).
    return context_.selected_row ? context_.selected_row(table) : 0;
  };
  const ui::TargetAccess access{table, selected_row};
  QWidget* busy = description_.button_disabled_while_writing.empty()
                      ? nullptr
                      : controls_[description_.button_disabled_while_writing];
  // The busy button is off only while EditRules runs, here on the window thread.
  if (busy != nullptr) busy->setEnabled(false);
  const ui::EditResult result =
      ui::EditRules(description_, Values(), access, mode, app.state.WxSignedIn.load() == 1, *list_,
                    SelectedTableRow(view_));
  if (busy != nullptr) busy->setEnabled(true);
  // A focus name marks a failed edit: the named box gets the focus and the problem, if any, is
  // shown. No row is selected then.
  if (!result.focus.empty()) {
    if (QWidget* box = controls_[result.focus]) box->setFocus();
    if (!result.problem.empty()) ShowWarning(this, Q(result.problem));
    return;
  }
  // A negative last_row selects nothing.
  if (description_.select_written_row && result.last_row >= 0) SelectListRow(result.last_row);
}

void RuleDialog::SelectListRow(int row) {
  // Sync comes first so that a row just written is in the model; the shown row is then matched by
  // id, not by position.
  model_->Sync();
  const base::RowId id = list_->GetRow(row) ? list_->GetRow(row)->id : 0;
  for (int shown = 0; shown < model_->rowCount(); ++shown) {
    if (model_->IdAt(shown) == id) {
      view_->setCurrentIndex(model_->index(shown, 0));
      return;
    }
  }
}

void RuleDialog::SearchPicker() {
  base::AppState& app = *context_.app;
  // Nothing is searched unless there is a picker and WxSignedIn is 1.
  if (picker_ == nullptr || app.state.WxSignedIn.load() != 1) return;
  const ui::PickerList& picker = *description_.picker;
  const ui::ControlValues values = Values();
  const auto choice = values.find(picker.column_combo);
  // The column combo's index picks the search column; -1 or an index beyond search_columns ends
  // the call with the picker unchanged.
  const int index = choice == values.end() ? -1 : choice->second.index;
  const base::Table* source = app.tables.Find(picker.source_table);
  if (source == nullptr || index < 0 || index >= static_cast<int>(picker.search_columns.size()))
    return;
  const auto text = values.find(picker.text_box);
  picker_->DeleteAllRows();
  // Each search gets a new number; ShowPickerRows drops any result whose number is no longer
  // last_search_, such as search 3 finishing after search 4 has started.
  const int search = ++last_search_;
  // The worker owns copies of what it reads; a dialog closed meanwhile simply gets nothing.
  const int column = picker.search_columns[static_cast<std::size_t>(index)];
  std::string searched = text == values.end() ? std::string() : text->second.text;
  // groups is a value captured here, so the worker reads that value and not the source table.
  auto work = [groups = source->GetAllRows(), column, searched = std::move(searched), search,
               outlet = outlet_, this](std::stop_token) mutable {
    auto rows = std::make_shared<std::vector<std::vector<std::string>>>(
        ui::SearchGroupsForPicker(groups, column, searched));
    outlet->Post([this, search, rows] { ShowPickerRows(search, std::move(*rows)); });
  };
  // Runs on by itself; without a thread the picker stays empty, as for a search finding nothing.
  (void)app.threads.Start("SearchGroupsForPicker", std::move(work)).Release();
}

void RuleDialog::ShowPickerRows(int search, std::vector<std::vector<std::string>> rows) {
  if (search != last_search_ || closing_) return;
  picker_->ReplaceAllRows(std::move(rows));
  picker_model_->Sync();
  // The first result row is selected, so a pick is ready at once.
  if (picker_model_->rowCount() > 0) picker_view_->setCurrentIndex(picker_model_->index(0, 0));
}

void RuleDialog::RunButton(const ui::DialogControl& control) {
  // Buttons without a target get nullptr, and the actions that need one then do nothing.
  QWidget* target = control.target.empty() ? nullptr : controls_[control.target];
  switch (control.action) {
    case ButtonAction::kNone:
      break;
    case ButtonAction::kAdd:
      Edit(ui::kAddRule);
      break;
    case ButtonAction::kChange:
      Edit(ui::kChangeRule);
      break;
    case ButtonAction::kClearText:
      if (target != nullptr) SetTextOfBox(target, {});
      break;
    case ButtonAction::kPickPicture: {
      // An empty path, as from a cancelled picker, leaves the box as it was.
      const QString path = context_.pick_file ? context_.pick_file(this) : SystemPickFile(this);
      if (!path.isEmpty() && target != nullptr) SetTextOfBox(target, path);
      break;
    }
    case ButtonAction::kInsertEmoji:
      EmojiPickerWindow::Open(*context_.app);
      break;
    case ButtonAction::kPasteText:
      if (target != nullptr) SetTextOfBox(target, QGuiApplication::clipboard()->text());
      break;
    case ButtonAction::kDeleteSelected: {
      // Same as the menu's delete-selected: no selected row, no change.
      const int row = SelectedTableRow(view_);
      if (row >= 0) list_->DeleteRow(row);
      break;
    }
    case ButtonAction::kSearchPicker:
      SearchPicker();
      break;
  }
}

void RuleDialog::ApplyReaction(const ui::ComboReaction& reaction, int index) {
  // -1 means no item; an index beyond either per-item list applies nothing from that list.
  if (index < 0) return;
  const auto item = static_cast<std::size_t>(index);
  if (item < reaction.per_item.size()) {
    for (const ui::ControlEffect& effect : reaction.per_item[item]) ApplyEffect(effect);
  }
  // A non-empty page name switches the main window's page, when the context gives a way to do so.
  if (item < reaction.main_window_page.size() && !reaction.main_window_page[item].empty() &&
      context_.show_main_page) {
    context_.show_main_page(reaction.main_window_page[item]);
  }
}

void RuleDialog::ApplyEffect(const ui::ControlEffect& effect) {
  QWidget* widget = controls_[effect.control];
  if (widget == nullptr) return;
  auto* combo = qobject_cast<QComboBox*>(widget);
  // Items are replaced before the index is set, so the index counts in the new items; items or an
  // index aimed at a non-combo are ignored.
  if (effect.items && combo != nullptr) {
    combo->clear();
    for (const std::string& item : *effect.items) combo->addItem(Q(item));
  }
  if (effect.index && combo != nullptr) combo->setCurrentIndex(*effect.index);
  if (effect.digits_only) {
    if (auto* box = qobject_cast<QLineEdit*>(widget)) SetDigitsOnly(box, *effect.digits_only);
  }
  if (effect.editable) SetBoxEditable(widget, *effect.editable);
  if (effect.enabled) widget->setEnabled(*effect.enabled);
  if (effect.text) SetTextOfBox(widget, Q(*effect.text));
}

void RuleDialog::OnListClicked() {
  const int row = SelectedTableRow(view_);
  // A click outside any row does nothing.
  if (row < 0) return;
  const ui::ListClick& click = description_.list_click;
  if (click.pass_check_to_rule_table) {
    // The family's table member is picked out of app.tables through a pointer to member.
    base::Table& rule_table = context_.app->tables.*rules::GetRuleFamily(description_.family).table;
    ui::PassCheckToRuleTable(*list_, row, rule_table);
  }
  // Each listed cell of the clicked row is copied into its named box.
  for (const auto& [column, box] : click.load_cells) {
    if (QWidget* widget = controls_[box]) SetTextOfBox(widget, Q(list_->GetCell(row, column)));
  }
}

bool RuleDialog::eventFilter(QObject* watched, QEvent* event) {
  // Any left press closes an open emoji picker; the event still goes on to FramelessWindow's own
  // filter.
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    EmojiPickerWindow::CloseOpen();
  }
  return FramelessWindow::eventFilter(watched, event);
}

void RuleDialog::OnCloseButton() {
  // Ignored while closing, filling or saving, so a click writes at most once and never a list that
  // is still filling.
  if (closing_ || IsFilling() || IsSaving()) return;
  // Families with a pre-save step and a rule engine save on a worker; the rest write here, on the
  // window thread.
  if (description_.before_save_on_worker != nullptr && context_.rule_engine != nullptr) {
    SaveOnWorker();
    return;
  }
  base::AppState& app = *context_.app;
  const rules::RuleFamily& family = rules::GetRuleFamily(description_.family);
  // Hidden before the write and shown again only on failure, as in SaveOnWorker.
  hide();
  if (!rules::WriteRuleFile(family, rules::RuleFilePath(app.paths, family),
                            ui::RulesToSave(app, description_.family, *list_, renames_seen_))) {
    // Nothing is lost: the list is still here, and the old file was left as it was.
    show();
    ShowSaveFailure();
    return;
  }
  // After a good write, the rule table is reloaded from the file on a thread; the dialog does not
  // wait for it.
  rules::LoadRulesThread(app, description_.family, rules::kLoadIntoRuleTable, {}, context_.ticks);
  // Set before CloseNow so that FindOpen no longer returns this dialog.
  closing_ = true;
  CloseNow();
}

void RuleDialog::SaveOnWorker() {
  hide();
  // saving_ makes OnCloseButton ignore clicks until CheckSaveEnded clears it.
  saving_ = true;
  save_ = ui::SaveRulesOnWorker(
      description_, {*context_.app, *context_.rule_engine},
      ui::RulesToSave(*context_.app, description_.family, *list_, renames_seen_), context_.ticks);
  // Kept, hidden, until the file is written: one opened meanwhile would read the old file.
  if (save_watch_ == nullptr) {
    // One watch timer, made on the first save and started again for any later one.
    save_watch_ = new QTimer(this);
    connect(save_watch_, &QTimer::timeout, this, &RuleDialog::CheckSaveEnded);
  }
  save_watch_->start(kFillWatchMs);
  // Checked at once too, so a worker that has already ended finishes the close without a 20 ms
  // wait.
  CheckSaveEnded();
}

void RuleDialog::CheckSaveEnded() {
  if (context_.app->threads.IsRunning(save_.thread)) return;
  save_watch_->stop();
  saving_ = false;
  // A failed save shows the dialog again with its list intact, ready for another try.
  if (!save_.saved->load()) {
    show();
    ShowSaveFailure();
    return;
  }
  closing_ = true;
  CloseNow();
}

void RuleDialog::ShowSaveFailure() { ShowRuleFileSaveFailure(this); }

}  // namespace ui
