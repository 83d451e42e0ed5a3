/*
 * Exercises the emoji picker window against the reply boxes of keyword-reply dialogs that the
 * rule-window fixture opens. Each test first writes the emoji page or leaves it unwritten, opens
 * editors, opens the picker, clicks at view coordinates, and checks what reaches the boxes and
 * whether the picker goes away. A click on an area destroys the picker, so the helper waits on a
 * guarded pointer before the next Open. The sheet tests use the fixture's local server to serve
 * the sheet image or leave it unanswered.
 */
#include "ui/emoji_picker_window.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "rule_window_fixture.h"
#include "ui/core/emoji_page.h"

namespace {

using rules::RuleFamilyId;
using ui::EmojiPickerWindow;
using ui_test::PumpUntil;

class EmojiPickerTest : public ui_test::RuleWindowFixture {
 protected:
  // The reply boxes of both keyword-reply dialogs, emptied.
  void OpenTwoEditors() {
    // Both families are opened, so boxes_[0] is the group-answer box and boxes_[1] the
    // friend-answer box.
    for (RuleFamilyId family : {RuleFamilyId::kGroupAnswer, RuleFamilyId::kFriendAnswer}) {
      ui::RuleDialog* dialog = OpenFilled(family);
      auto* box = Child<QPlainTextEdit>(dialog, "编辑框_回复的内容");
      // Emptied so that every expected text starts from a known content.
      box->setPlainText("");
      boxes_.push_back(box);
    }
  }
  // Clicks the middle of an area and waits until the picker has closed.
  static bool ClickArea(EmojiPickerWindow* picker, const ui::EmojiArea& area) {
    // The picker deletes itself after a pick, so a raw pointer would dangle; the QPointer turns
    // null instead.
    QPointer<EmojiPickerWindow> alive = picker;
    // Area bounds are measured on the sheet, and kSheetOrigin shifts them into view coordinates:
    // an area spanning 10..30 across and 0..20 down is clicked at origin plus (20, 10).
    const QPoint middle = ui::EmojiSheetView::kSheetOrigin +
                          QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    QTest::mouseClick(picker->View(), Qt::LeftButton, {}, middle);
    // Returns false when the pump gives up, which lets the caller report the area's name.
    return PumpUntil([&] { return alive.isNull(); });
  }
  std::vector<QPlainTextEdit*> boxes_;
};

TEST_F(EmojiPickerTest, EveryAreaAppendsItsCodeToEveryOpenEditor) {
  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(app_->paths, ""));
  OpenTwoEditors();
  boxes_[0]->setPlainText("你好");
  boxes_[0]->moveCursor(QTextCursor::Start);  // the code goes to the end, not to the caret

  QString expected = "你好";
  // The areas are parsed from a page built with an empty origin; the grid must have all 105 areas
  // for the loop to cover it.
  const std::vector<ui::EmojiArea> areas =
      ui::ParseEmojiPage(ui::BuildEmojiPage("")).areas;
  ASSERT_EQ(areas.size(), 105u);
  for (const ui::EmojiArea& area : areas) {
    // A fresh picker on each pass, because each click closes the previous one.
    EmojiPickerWindow* picker = EmojiPickerWindow::Open(*app_);
    ASSERT_EQ(picker->size(), QSize(470, 250));
    ASSERT_TRUE(picker->PageLoaded());
    ASSERT_TRUE(ClickArea(picker, area)) << area.name;
    expected += QString::fromStdString(area.link);
  }
  EXPECT_EQ(boxes_[0]->toPlainText(), expected);
  // The second box started empty, so mid(2) drops the two characters of 你好 and leaves the same run
  // of codes.
  EXPECT_EQ(boxes_[1]->toPlainText(), expected.mid(2));
}

TEST_F(EmojiPickerTest, OnePickerAtATimeAndClicksBesideTheAreasDoNothing) {
  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(app_->paths, ""));
  OpenTwoEditors();
  EmojiPickerWindow* picker = EmojiPickerWindow::Open(*app_);
  // A second Open while one is showing hands back the same window instead of making another.
  EXPECT_EQ(EmojiPickerWindow::Open(*app_), picker);
  EXPECT_EQ(picker->View()->objectName(), QStringLiteral("彗星网页框1"));
  EXPECT_NE(picker->findChild<QWidget*>(QStringLiteral("外形框1")), nullptr);

  // (460, 240) lies inside the 470x250 window but beside every area, so the picker stays and no
  // code is added.
  QTest::mouseClick(picker->View(), Qt::LeftButton, {}, QPoint(460, 240));
  // The short wait gives any queued close or insert the chance to run before the checks.
  QTest::qWait(20);
  EXPECT_EQ(EmojiPickerWindow::FindOpen(), picker);
  EXPECT_EQ(boxes_[0]->toPlainText(), "");
}

TEST_F(EmojiPickerTest, APressInAReplyBoxClosesThePicker) {
  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(app_->paths, ""));
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupAnswer);
  Child<QPushButton>(dialog, "超级按钮_好友_列表_插入表情")->click();
  QPointer<EmojiPickerWindow> picker = EmojiPickerWindow::FindOpen();
  ASSERT_FALSE(picker.isNull());

  auto* box = Child<QPlainTextEdit>(dialog, "编辑框_回复的内容");
  // A press alone, not a full click, is enough to close it.
  QTest::mousePress(box->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(PumpUntil([&] { return picker.isNull(); }));
}

TEST_F(EmojiPickerTest, WithoutItsPageThePickerPicksNothing) {
  OpenTwoEditors();
  EmojiPickerWindow* picker = EmojiPickerWindow::Open(*app_);
  // With no page written there are no areas, so the click at (14, 14) hits nothing.
  EXPECT_TRUE(picker->View()->Page().areas.empty());
  QTest::mouseClick(picker->View(), Qt::LeftButton, {}, QPoint(14, 14));
  EXPECT_EQ(EmojiPickerWindow::FindOpen(), picker);
  EXPECT_EQ(boxes_[0]->toPlainText(), "");
}

TEST_F(EmojiPickerTest, SheetIsFetchedFromTheForum) {
  // The sheet's path answers with a 434x202 yellow PNG.
  server_.Reply(
      "/Software/download/qqfacePanel31e225.png",
      {.body = ui_test::PngBytes(QSize(434, 202), Qt::yellow), .content_type = "image/png"});
  // The forum origin given here is where the page tells the picker to fetch its sheet.
  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(app_->paths, server_.Origin("forum.wx.localhost")));

  EmojiPickerWindow* picker = EmojiPickerWindow::Open(*app_);
  ASSERT_TRUE(PumpUntil([&] { return picker->View()->HasSheet(); }));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].host, "forum.wx.localhost");
  EXPECT_EQ(requests[0].path, "/Software/download/qqfacePanel31e225.png");
  // A yellow pixel at (100, 100) shows the fetched sheet is drawn in the view.
  EXPECT_EQ(picker->View()->grab().toImage().pixelColor(100, 100), QColor(Qt::yellow));
}

TEST_F(EmojiPickerTest, AMissingSheetLeavesTheLabelledGrid) {
  // No reply is set up for the sheet's path, so the fetch brings back no image.
  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(app_->paths, server_.Origin("forum.wx.localhost")));
  EmojiPickerWindow* picker = EmojiPickerWindow::Open(*app_);
  ASSERT_TRUE(server_.WaitForRequests(1));
  // Gives the failed fetch time to be handled before checking that nothing was drawn.
  QTest::qWait(100);
  EXPECT_FALSE(picker->View()->HasSheet());
  EXPECT_EQ(picker->View()->Page().areas.size(), 105u);
  // Closing the picker while its fetch may still run leaves the fetch to end on its own.
  QPointer<EmojiPickerWindow> alive = picker;
  EmojiPickerWindow::CloseOpen();
  EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

}  // namespace
