#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/app_state.h"
#include "ui/core/prepaid_stock_edit.h"

namespace ui {

// What a stock editor edits: the class row it was opened on, followed by its id, and the class's
// name then. The name alone would not do: a rename moves the stock file to the new name, and a
// new class may take the old one, so a save by name would write into a file no class owns or over
// another class's codes.
struct StockEditorBinding {
  base::RowId row = 0;
  std::string class_name;
};

// The binding for the class table's row of that id (the one the user selected); nullopt when no
// row has it or the row holds no class.
[[nodiscard]] std::optional<StockEditorBinding> BindStockEditor(const base::Table& cards,
                                                                base::RowId row);

enum class StockBinding { kCurrent, kRenamed, kDeleted };
// Whether the bound row still holds the class under the name the editor opened it with.
[[nodiscard]] StockBinding CheckStockBinding(const base::Table& cards,
                                             const StockEditorBinding& binding);

// The editor among `open` that already edits the class of `wanted`, so that a class's stock has
// one editor at a time: the one bound to the same row, or to a row that still holds the same
// name (two rows of one name share one stock file). -1 when there is none. Editors whose class
// was renamed or deleted edit nothing any more and are not counted.
[[nodiscard]] int FindStockEditorOf(const base::Table& cards,
                                    std::span<const StockEditorBinding> open,
                                    const StockEditorBinding& wanted);

// SaveCardStock for the bound class, only while the row still holds it under its name: an editor
// whose class was renamed or deleted since it opened writes nothing and leaves the table alone.
// Nor does one that could not read the stock file when it opened (`opened` nullopt): it never
// showed the codes the file holds, so it cannot tell those the user deleted from the others.
StockSave SaveBoundCardStock(base::AppState& app, const StockEditorBinding& binding,
                             const std::optional<std::string>& opened, std::string& edited);

// The text the editor shows when it refuses to save (empty for a save that took place or a file
// that could not be written, which the editor's "失败" says).
[[nodiscard]] std::string StockSaveRefusalText(StockSave::Outcome outcome);

}  // namespace ui
