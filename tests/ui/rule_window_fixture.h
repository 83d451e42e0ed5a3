#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>

#include "base/app_state.h"
#include "base/file_io.h"
#include "support/fake_https_server.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "ui/rule_dialog.h"
#include "ui/table_model.h"
#include "ui_test_support.h"

namespace ui_test {

// A program folder with its rule folder, the groups and friends the golden rule files name, and
// an HTTPS fake standing in for the forum. Windows left open are closed at the end.
class RuleWindowFixture : public ::testing::Test {
 protected:
  RuleWindowFixture()
      : app_(std::make_unique<base::AppState>(base::Paths(folder_.path()), port_)) {
    app_->http.SetCaFile(testing_support::TestCa().ca_cert.string());
    std::filesystem::create_directories(app_->paths.rule_dir);
    auto& groups = app_->tables.超级列表框_群列表;
    groups.AppendRow({"1", "青岚交流群", "100", "@@a1b2", "1001"});
    groups.AppendRow({"2", "测试群", "50", "@@c3d4", ""});
    groups.AppendRow({"3", "type", "10", "@@e5f6", "1003"});
    // The shown friend list (remark name in column 2) and the full one the loaders look in.
    for (base::Table* friends :
         {&app_->tables.超级列表框_好友_列表_名单, &app_->tables.超级列表框_好友_列表_后台}) {
      friends->AppendRow({"1", "小明", "明哥", "xm", "男", "北京", "", "@f1", "2001"});
      friends->AppendRow({"2", "李四", "", "ls", "女", "", "", "@f2", "2002"});
    }
    context_.app = app_.get();
    context_.pick_file = [this](QWidget*) { return picked_file_; };
  }
  ~RuleWindowFixture() override {
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->parentWidget() == nullptr) windows.append(window);
    }
    for (const QPointer<QWidget>& window : windows) delete window.data();
    app_.reset();  // workers stop before the fake and the folder go
  }

  static std::filesystem::path GoldenPath(const std::string& file_name) {
    return std::filesystem::path(QINGLAN_RULES_GOLDEN_DIR) / file_name;
  }
  std::filesystem::path RuleFile(const std::string& file_name) const {
    return app_->paths.rule_dir / file_name;
  }
  void CopyGolden(const std::string& file_name) {
    std::filesystem::copy_file(GoldenPath(file_name), RuleFile(file_name),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Opens the dialog and waits until its list holds the file's rules.
  ui::RuleDialog* OpenFilled(rules::RuleFamilyId family) {
    ui::RuleDialog* dialog = ui::RuleDialog::Open(context_, family);
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsFilling(); }));
    EXPECT_TRUE(PumpUntil(
        [&] { return dialog->ListView()->model()->rowCount() == dialog->List().RowCount(); }));
    return dialog;
  }
  // Clicks "×" and waits until the dialog is gone.
  bool CloseWithCross(ui::RuleDialog* dialog) {
    QPointer<ui::RuleDialog> alive = dialog;
    dialog->CloseButton()->click();
    return PumpUntil([&] { return alive.isNull(); });
  }
  // Chooses a drop-down item as the user does, so that the dialog reacts.
  static void Choose(QWidget* window, const char* combo_name, int index) {
    auto* combo = Child<QComboBox>(window, combo_name);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  template <class T>
  static T* Child(QWidget* window, const char* name) {
    T* child = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  testing_support::FakeHttpsServer server_;
  testing_support::TempFolder folder_;
  testing_support::RecordingWindowPort port_;
  std::unique_ptr<base::AppState> app_;
  ui::RuleDialogContext context_;
  QString picked_file_;
};

}  // namespace ui_test
