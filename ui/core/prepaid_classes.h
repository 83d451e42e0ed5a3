#pragma once

#include <string>

#include "base/app_state.h"

namespace ui {

// What the class editor's boxes hold.
struct CardClassInput {
  std::string name;
  std::string low;
  std::string high;
  std::string content;
};

// The box that takes the focus when the input cannot be written.
enum class CardClassField { kNone, kLow, kHigh, kName };

// The first box of low, high and name that cannot be written: a price that is no plain decimal
// number (empty, "￥5", "５"), which the sale could not read, or a name that cannot name a stock
// file (empty, a separator, "..", a leading dot), since the name becomes the file's name.
[[nodiscard]] CardClassField ValidateTransferSellTicketRule(const CardClassInput& input);
// What the editor says about that box; empty for kNone.
[[nodiscard]] std::string CardClassProblem(CardClassField field);

enum class CardClassWrite { kAdd = 1, kChange = 2 };

// Adds a class (stock "0") or changes the row `selected_row`; the row is then checked and the
// caller selects it. A change of name moves the stock file, but only to a name that no other row
// holds and no file has: otherwise nothing changes, so no class loses its codes or shares them.
// Returns the row written, -1 when nothing changed.
int WriteTransferSellTicketRuleRow(base::AppState& app, CardClassWrite mode, int selected_row,
                                   const CardClassInput& input);

// Writes the prepaid-code rule table to its rule file, from one snapshot, atomically.
bool SaveTransferSellTicketRules(base::AppState& app);

}  // namespace ui
