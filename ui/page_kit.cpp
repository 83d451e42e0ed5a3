/*
 * Builds the widgets that the pages are made of: buttons, side buttons, a hidden focus field,
 * lists, log boxes, inner tab widgets with hidden tab bars, button rows and timers. Each widget
 * gets the given object name, which is how handlers find it later. A list is built over the app
 * table of the same name, shown through a TableModel. Its column captions are drawn as a separate
 * label strip that follows the horizontal scroll. When a menu title is given, a right-click pops
 * up the main window's menu of that title.
 */
#include "ui/page_kit.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <string_view>

#include "ui/button_look.h"
#include "ui/core/main_window_logic.h"
#include "ui/main_window.h"
#include "ui/table_model.h"
#include "ui/window_parts.h"

namespace ui {
namespace {

constexpr int kCaptionHeight = 22;

// The lists whose rows the user ticks: the targets of the group and member operations and bulk
// sends, and the prepaid-code classes switched on and off. Ticks elsewhere would do nothing.
bool ShowsCheckBoxes(std::string_view list) {
  // Only these four lists get tick boxes in their model; every other list is built without them.
  return list == "超级列表框_好友_列表_名单" || list == "超级列表框_群列表" ||
         list == "超级列表框_群成员" || list == "超级列表框_转帐_卡密_规则列表";
}
constexpr int kSideButtonHeight = 40;

}  // namespace

QPushButton* PageKit::Button(QWidget* parent, const char* name, const char* caption, QRect place,
                             bool enabled) const {
  // Both ButtonRow and LogPage pass false here, so their buttons stay disabled until something
  // enables them.
  QPushButton* button = PlacedButton(parent, name, caption, place);
  button->setEnabled(enabled);
  return button;
}

void PageKit::FocusSink(QWidget* parent, const char* name) const {
  auto* sink = new QLineEdit(parent);
  sink->setObjectName(QString::fromUtf8(name));
  // Placed at (-10, -10) with size 1×1, it stays out of sight yet can still hold keyboard focus.
  sink->setGeometry(-10, -10, 1, 1);
}

QPushButton* PageKit::SideButton(QWidget* parent, const char* name, const char* caption,
                                 int slot) const {
  auto* button =
      Button(parent, name, caption,
             QRect(4, 8 + slot * (kSideButtonHeight + 8), kSideWidth - 8, kSideButtonHeight));
  button->setProperty("sideButton", true);
  ApplyButtonColours(button, ui::kSideOther);
  return button;
}

QTreeView* PageKit::List(QWidget* parent, const char* name, QRect place,
                         std::initializer_list<const char*> captions, const char* menu) const {
  // The table is dereferenced without a check, so only names that have a table in app.tables may
  // be passed.
  base::Table* table = app.tables.Find(name);
  auto* box = new QWidget(parent);
  box->setGeometry(place);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The captions sit over the shown columns, as wide as they are, and scroll with the list.
  auto* caption_row = new QWidget(box);
  caption_row->setObjectName(QString::fromUtf8(name) + QStringLiteral("_列名"));
  caption_row->setFixedHeight(kCaptionHeight);
  caption_row->setStyleSheet(
      QStringLiteral("QLabel{background:rgb(222,236,250);color:rgb(40,60,90);"
                     "border-right:1px solid rgb(190,210,232)}"));
  auto* strip = new QWidget(caption_row);
  int x = 0;
  auto caption = captions.begin();
  // Captions are given out in order, only to columns with a non-zero width. For example, widths
  // 40, 0 and 120 with captions A and B put A at x 0 (40 wide) and B at x 40 (120 wide), making
  // the strip 160 px. Captions beyond the shown columns are ignored, and columns left after the
  // captions run out get no label.
  for (const base::Column& c : table->Columns()) {
    if (c.width == 0 || caption == captions.end()) continue;
    auto* label = new QLabel(QString::fromUtf8(*caption++), strip);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(x, 0, c.width, kCaptionHeight);
    x += c.width;
  }
  strip->setGeometry(0, 0, x, kCaptionHeight);
  column->addWidget(caption_row);

  auto* view = new QTreeView(box);
  view->setObjectName(QString::fromUtf8(name));
  auto* model = new TableModel(*table, view);
  model->SetCheckable(ShowsCheckBoxes(name));
  ConfigureTableView(view, model);
  // The built-in header is hidden because the caption strip above takes its place.
  view->header()->hide();
  view->setAlternatingRowColors(true);
  column->addWidget(view, 1);
  // Moving the strip left by the scroll value keeps each caption over its column when the list
  // scrolls sideways.
  QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, strip,
                   [strip](int value) { strip->move(-value, 0); });

  if (menu != nullptr) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view, menu_title = QString::fromUtf8(menu), w = &window](const QPoint& at) {
                       if (QMenu* m = w->Menu(menu_title))
                         m->popup(view->viewport()->mapToGlobal(at));
                     });
  }
  return view;
}

QPlainTextEdit* PageKit::LogBox(QWidget* parent, const char* name, QRect place,
                                const char* initial) const {
  auto* edit = new QPlainTextEdit(QString::fromUtf8(initial), parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setGeometry(place);
  edit->setReadOnly(true);
  return edit;
}

QTabWidget* PageKit::InnerTabs(QWidget* parent, const char* name, QRect place,
                               std::initializer_list<const char*> titles) const {
  auto* tabs = new QTabWidget(parent);
  tabs->setObjectName(QString::fromUtf8(name));
  tabs->setGeometry(place);
  tabs->setDocumentMode(true);
  // With the bar hidden, the user cannot change pages by clicking tabs.
  tabs->tabBar()->hide();
  for (const char* title : titles) {
    auto* page = new QWidget(tabs);
    // Each page is named as the tab widget's name plus an underscore plus the page title.
    page->setObjectName(QString::fromUtf8(name) + QStringLiteral("_") + QString::fromUtf8(title));
    tabs->addTab(page, QString::fromUtf8(title));
  }
  return tabs;
}

void PageKit::ButtonRow(QWidget* parent, int y, int row_width,
                        std::initializer_list<RowButton> buttons) const {
  const int count = static_cast<int>(buttons.size());
  // Buttons share the row evenly, up to 84 px each. For example, a 600 px row with ten buttons
  // gives (600 - 8) / 10 - 4 = 55, while two buttons give 292, which is capped at 84.
  const int width = std::min(84, (row_width - 8) / count - 4);
  int x = 4;
  for (const RowButton& b : buttons) {
    Button(parent, b.name, b.caption, QRect(x, y, width, 28), false);
    x += width + 4;
  }
}

}  // namespace ui

namespace ui {

void PageKit::LogPage(QWidget* page, const char* log, const char* initial, const char* clear_button,
                      const char* notice) const {
  // The log box fills the list area at full inner-tab width. Its clear button sits at the left of
  // the button row, and the optional notice is wrapped in grey beside it.
  LogBox(page, log, QRect(0, 0, kInnerTabPlace.width(), kListHeight), initial);
  Button(page, clear_button, "清空", QRect(4, kButtonRowY, 84, 28), false);
  if (notice == nullptr) return;
  auto* label = new QLabel(QString::fromUtf8(notice), page);
  label->setGeometry(96, kButtonRowY - 4, kInnerTabPlace.width() - 100, 36);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color:rgb(120,120,120)"));
}

void PageKit::Timer(QWidget* parent, const char* name) const {
  // The timer is only created and parented to the page here; it gets no interval and is not
  // started.
  auto* timer = new QTimer(parent);
  timer->setObjectName(QString::fromUtf8(name));
}

}  // namespace ui
