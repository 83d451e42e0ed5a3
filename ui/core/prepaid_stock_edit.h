#pragma once

#include <optional>
#include <string>

#include "base/app_state.h"

namespace ui {

// One code per line: the text is cut at every line break (CR LF, LF or CR, since an edit box
// gives LF), empty lines go, blank ones stay codes, and each code is followed by CR LF. Returns
// the number of codes.
int TidyCardStockText(std::string& text);

// The hint that shows the count after tidying.
[[nodiscard]] std::string CardStockCountText(int count);

// The stock file's text as the editor shows it; empty when the file is missing.
[[nodiscard]] std::string ReadCardStockText(const base::AppState& app,
                                            const std::string& class_name);

// The class's codes whose sale was never confirmed (left in its journal by a crash), as the
// editor lists them apart from the stock: empty when there are none.
[[nodiscard]] std::string UnconfirmedCodesNote(const base::AppState& app,
                                               const std::string& class_name);

// Tidies `edited` and replaces the class's stock file by it under the file's lock. Codes that
// were in `opened` (the file as the editor read it) and have been sold since are left out, and
// so are codes of the class's journal, so no code is sold twice. The stock count and the next code
// then go to the row holding the class name, wherever it has moved. Returns the count written;
// nullopt when the file could not be written, which leaves the old file and the table as they were.
std::optional<int> SaveCardStock(base::AppState& app, const std::string& class_name,
                                 const std::string& opened, std::string& edited);

}  // namespace ui
