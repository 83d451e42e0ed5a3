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

// The first empty box of low, high and name; the name box also when the name cannot name a
// stock file (a separator, "..", a leading dot), since the name becomes the file's name.
[[nodiscard]] CardClassField ValidateTransferSellTicketRule(const CardClassInput& input);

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
