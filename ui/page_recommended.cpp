/*
 * Fills the page with one list, inset 8 pixels on each side.
 */
#include "ui/page_kit.h"

namespace ui {

void BuildRecommendedPage(const PageKit& kit, QWidget* page) {
  kit.List(page, "超级列表框_精品推荐", QRect(8, 8, kPageWidth - 16, kPageHeight - 16),
           {"序号", "标题", "链接"}, "精品推荐");
}

}  // namespace ui
