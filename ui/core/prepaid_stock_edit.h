#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "rules/prepaid_code_journal.h"

namespace ui {

// One code per line: the text is cut at every line break (CR LF, LF or CR, since an edit box
// gives LF), empty lines go, blank ones stay codes, and each code is followed by CR LF. Returns
// the number of codes.
int TidyCardStockText(std::string& text);

// The hint that shows the count after tidying.
[[nodiscard]] std::string CardStockCountText(int count);

// The stock file's text as the editor shows it: empty when the file is missing; nullopt when it
// exists but cannot be read, since an editor that showed it empty would save over every code.
[[nodiscard]] std::optional<std::string> ReadCardStockText(const base::AppState& app,
                                                           const std::string& class_name);

// What the editor shows, instead of the hint, over a stock file it could not read.
inline constexpr const char* kUnreadableStockText =
    "卡密文件无法读取，不能在此修改：请检查该文件后重新打开本窗口。";

// The class's codes whose sale was never confirmed (left in its journal by a crash or by a send
// that got no answer), as the editor lists them apart from the stock: the entries its "已处理"
// settles, and the note that shows them, empty when there are none. When the journal cannot be
// read, no entries and a note that says so.
struct UnconfirmedCodes {
  std::vector<rules::CodeJournalEntry> entries;
  std::string note;
};
[[nodiscard]] UnconfirmedCodes ListUnconfirmedCodes(const base::AppState& app,
                                                    const std::string& class_name);
inline constexpr const char* kUnreadableJournalNote =
    "未确认发送的卡密记录无法读取：该卡类不会售卡，卡密也不能保存，请检查该卡类的 .journal 文件。";

// What the editor says when "已处理" could not settle the codes it lists; empty when it did.
[[nodiscard]] std::string SettleRefusalText(rules::SettleOutcome outcome);

// What a save of the stock did.
struct StockSave {
  enum class Outcome {
    kSaved,
    kNotWritten,
    kUnreadable,         // the stock file
    kJournalUnreadable,  // the class's journal: its codes are not known, so none can be kept out
    kClassRenamed,
    kClassDeleted,
  };
  Outcome outcome = Outcome::kNotWritten;
  int count = 0;  // codes written, when saved
};

// Tidies `edited` and replaces the class's stock file by it under the file's lock, merged with
// what happened to the file since the editor read it as `opened`: codes sold since are left out,
// and so are codes of the class's journal, so no code is sold twice; codes that entered the file
// since (a code put back by a failed send) are kept, first, as the next to sell. Only what the
// user deleted in the editor leaves the file. The stock count and the next code then go to the
// row holding the class name, wherever it has moved. A file that cannot be written, or that
// exists but cannot be read, is left as it was, and so is the table; so is every file when the
// class's journal cannot be read.
StockSave SaveCardStock(base::AppState& app, const std::string& class_name,
                        const std::string& opened, std::string& edited);

}  // namespace ui
