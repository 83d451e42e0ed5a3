/*
 * Tests for the task windows. They cover building Task lists from the friend and member tables
 * (bulk send, invite, remove, friend request), parsing the interval, and the TaskRunner worker
 * that runs tasks one by one with pauses, stop, abort and sign-out. They also cover group creation
 * and member removal against the fake web service. TaskWindowsTest signs in and fills the friend
 * and member tables in SetUp; the cases pick rows by their positions there. The runner tests
 * coordinate with the action on the worker thread through a mutex and a condition variable. They
 * read the log through Log, which locks because lines arrive from the worker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "base/file_io.h"
#include "base/text.h"
#include "base/time_util.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_session.h"
#include "support/read_observer.h"
#include "support/thread_cpu_cost.h"
#include "support/web_test_fixture.h"
#include "ui/core/group_creation.h"
#include "ui/core/task_rules.h"
#include "ui/core/task_runner.h"
#include "webclient/member_records.h"
#include "webclient/send_message.h"
#include "webclient/session_scope.h"
#include "webclient/sign_out.h"

namespace {

using Json = nlohmann::ordered_json;
using testing_support::ScriptedReply;
using ui::RowPick;
using ui::Task;

// The request path of group creation, which the tests script and count.
constexpr char kCreatePath[] = "/cgi-bin/mmwebwx-bin/webwxcreatechatroom";

// A friend row: 网名, 备注 and the user name in their columns.
std::vector<std::string> FriendRow(const std::string& name, const std::string& remark,
                                   const std::string& user_name) {
  // Nine cells: the builders below read the name from column 1 and the user name from column 7.
  // The remark "公众号" marks the official account, which the friends-only send and
  // CheckedFriendsForGroup leave out.
  std::vector<std::string> cells(9);
  cells[1] = name;
  cells[2] = remark;
  cells[7] = user_name;
  return cells;
}

// A member row: 网名, 好友, the user name and the group.
std::vector<std::string> MemberRow(const std::string& name, const std::string& is_friend,
                                   const std::string& user_name, const std::string& group) {
  // Eleven cells: the friend flag "是" or "否" is in column 4, the user name in column 8 and the
  // group user name in column 10. Friend requests skip rows marked "是".
  std::vector<std::string> cells(11);
  cells[1] = name;
  cells[4] = is_friend;
  cells[8] = user_name;
  cells[10] = group;
  return cells;
}

// Renders each task as "name/user_name", so an empty task reads "/".
std::vector<std::string> Names(const std::vector<Task>& tasks) {
  std::vector<std::string> names;
  for (const Task& task : tasks) names.push_back(task.name + "/" + task.user_name);
  return names;
}

class TaskWindowsTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  // Friend rows 0 to 5 are: 甲 (checked), one without a user name (checked), the official account
  // (checked), a user name with a quote (unchecked), 丙 (checked) and a saved group (unchecked).
  // Member rows 0 to 3 are: 张 (friend, checked), 李, 王 (checked) and the signed-in user.
  void SetUp() override {
    SignIn();
    base::Table& friends = app().tables.超级列表框_好友_列表_名单;
    friends.AppendRow(FriendRow("甲", "", "@a"), 1);
    friends.AppendRow(FriendRow("无名", "", ""), 1);
    friends.AppendRow(FriendRow("号", "公众号", "@gh"), 1);
    friends.AppendRow(FriendRow("乙", "", "@b\"q"), 0);
    friends.AppendRow(FriendRow("丙", "", "@c"), 1);
    friends.AppendRow(FriendRow("读书会", "", "@@saved"), 0);  // a group saved to the contacts
    base::Table& members = app().tables.超级列表框_群成员;
    members.AppendRow(MemberRow("张", "是", "@m1", "@@g"), 1);
    members.AppendRow(MemberRow("李", "否", "@m2", "@@g"), 0);
    members.AppendRow(MemberRow("王", "否", "@m3", "@@g"), 1);
    members.AppendRow(MemberRow("我的昵称", "否", "@me", "@@g"), 0);  // the signed-in user
  }

  // The log lines of a runner, taken on its worker's thread.
  struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink captures this, so a Log must outlive any runner that writes to it. The tests
    // declare it before the runner for that reason.
    ui::TaskLog Sink() {
      return [this](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
      };
    }
    // Returns a copy taken under the lock, so the caller can read it while the worker keeps
    // appending.
    std::vector<std::string> Lines() {
      std::lock_guard lock(mutex);
      return lines;
    }
  };

  // True if any recorded port call set the status label to exactly that text.
  bool Wrote(const std::string& status) const {
    for (const auto& call : port.Calls())
      if (call.what == "SetText" && call.control == base::Controls::标签_提示 &&
          call.text == status)
        return true;
    return false;
  }

  // The tests capture this client by value into their run actions.
  webclient::WebClient client{app(), rules};
};

TEST_F(TaskWindowsTest, TasksComeFromTheRowsTheWindowPicks) {
  const base::Table& friends = app().tables.超级列表框_好友_列表_名单;
  const base::Table& members = app().tables.超级列表框_群成员;
  struct Case {
    const char* what;
    std::vector<Task> tasks;
    std::vector<std::string> expected;
  };
  const ui::BulkSendChoice all{.pick = RowPick::kAll, .text = "你好"};
  const ui::BulkSendChoice all_friends{.pick = RowPick::kAll, .friends_only = true, .text = "你好"};
  const ui::BulkSendChoice checked{.pick = RowPick::kChecked, .text = "你好"};
  const ui::BulkSendChoice none{.pick = RowPick::kNone, .text = "你好"};
  // Friends-only drops the saved group, the official account and the row without a user name.
  // Sending to all, or to the checked rows, drops only rows without a user name; so 无名 is left out
  // even though it is checked. Inviting all keeps that row, as "无名/". A selection of -1 gives one
  // empty task. Friend requests skip 张, a friend, and "@me", the signed-in user.
  const Case cases[] = {
      {"send to all friends: no saved group, no official account, no row without a user name",
       ui::BuildBulkSendTasks(friends, 1, 7, all_friends),
       {"甲/@a", "乙/@b\"q", "丙/@c"}},
      {"send to all without the friends-only choice (the group window): every row named",
       ui::BuildBulkSendTasks(friends, 1, 7, all),
       {"甲/@a", "号/@gh", "乙/@b\"q", "丙/@c", "读书会/@@saved"}},
      {"send to the checked",
       ui::BuildBulkSendTasks(friends, 1, 7, checked),
       {"甲/@a", "号/@gh", "丙/@c"}},
      {"send with no choice", ui::BuildBulkSendTasks(friends, 1, 7, none), {}},
      {"invite all, official accounts too",
       ui::BuildInviteTasks(friends, RowPick::kAll, -1),
       {"甲/@a", "无名/", "号/@gh", "乙/@b\"q", "丙/@c", "读书会/@@saved"}},
      {"invite the selected", ui::BuildInviteTasks(friends, RowPick::kSelected, 3), {"乙/@b\"q"}},
      {"invite with no selection: one empty task",
       ui::BuildInviteTasks(friends, RowPick::kSelected, -1),
       {"/"}},
      {"remove the checked",
       ui::BuildRemoveTasks(members, RowPick::kChecked, -1),
       {"张/@m1", "王/@m3"}},
      {"remove with no selection: one empty task",
       ui::BuildRemoveTasks(members, RowPick::kSelected, -1),
       {"/"}},
      {"befriend all but friends and the user himself",
       ui::BuildFriendRequestTasks(members, RowPick::kAll, -1, "@me"),
       {"李/@m2", "王/@m3"}},
      {"befriend a selected friend: nothing",
       ui::BuildFriendRequestTasks(members, RowPick::kSelected, 0, "@me"),
       {}},
      {"befriend the selected user himself: nothing",
       ui::BuildFriendRequestTasks(members, RowPick::kSelected, 3, "@me"),
       {}},
      {"befriend with no selection: one empty task",
       ui::BuildFriendRequestTasks(members, RowPick::kSelected, -1, "@me"),
       {"/"}},
  };
  // Each case's description is printed when that case fails.
  for (const Case& c : cases) EXPECT_EQ(Names(c.tasks), c.expected) << c.what;

  // The checked user names, including the empty one of 无名, but not the official account.
  EXPECT_EQ(ui::CheckedFriendsForGroup(friends), (std::vector<std::string>{"@a", "", "@c"}))
      << "official accounts never go into a new group";
  // A removal task carries the group from the member's column 10.
  EXPECT_EQ(ui::BuildRemoveTasks(members, RowPick::kSelected, 1).at(0).group, "@@g");
}

// A removal of checked members over the list of every group's members looks through the list
// for each member it removes, and the 开始 click takes the checked rows without copying the
// rest: both cost about as many looks through the list as members they handle.
TEST(TaskListCosts, ARemovalLooksThroughTheMemberListOncePerMember) {
  // 30,000 members, with the group changing every 500 rows. The user names are long, so a
  // comparison has to read their bytes.
  constexpr int kRows = 30'000;
  constexpr int kPicked = 10;
  std::vector<std::vector<std::string>> rows;
  for (int n = 0; n < kRows; ++n)
    rows.push_back(MemberRow("成员" + std::to_string(n), "否",
                             "@" + std::to_string(n * 7919) + "0123456789abcdef0123456789abcdef",
                             "@@group" + std::to_string(n / 500) + "0123456789abcdef"));
  std::vector<int> checks(kRows, 0);
  std::vector<Task> picked;
  for (int k = 0; k < kPicked; ++k) {
    // The ten picks are spread evenly: k = 0 gives 1500, k = 1 gives 4500, and k = 9 gives 28500.
    const int n = (k * kRows) / kPicked + kRows / (2 * kPicked);
    checks[n] = 1;
    picked.push_back({.user_name = rows[n][8], .group = rows[n][10]});
  }
  base::Table members("m", std::vector<base::Column>(11, base::Column{"c", 10}));
  // Restores every row and check before each measurement, because the removals delete rows.
  const auto refill = [&] { members.ReplaceAllRows(rows, checks); };
  // The unit is a look for an absent name as long as the last picked one (the length of most
  // rows' names), so that it compares the bytes of those rows as the removal's own looks do: a
  // shorter name would be told apart by its length alone and make the unit too cheap.
  std::string absent = picked.back().user_name;
  absent.back() = 'g';  // no name ends in a letter past the hex digits
  // One full pass over the user-name column that finds nothing; this is the unit of cost.
  const auto look = [&] { EXPECT_EQ(members.FindRow(absent, 0, 8), -1); };
  struct Case {
    const char* what;
    std::function<void()> work;
    double most_looks;
  };
  // Ten removals may cost up to four passes each. Building the removal tasks from ten checked rows
  // may cost four passes in all.
  const Case cases[] = {
      {"ten removals",
       [&] {
         for (const Task& task : picked)
           EXPECT_TRUE(ui::DropRemovedMember(members, task.user_name, task.group));
       },
       4.0 * kPicked},
      {"the 开始 click over ten checked rows",
       [&] { EXPECT_EQ(ui::BuildRemoveTasks(members, RowPick::kChecked, -1).size(), kPicked); },
       4.0},
  };
  // The cost of the work, counted in looks, must stay within that case's budget.
  for (const Case& c : cases)
    EXPECT_LE(testing_support::CostInPasses(refill, c.work, look), c.most_looks) << c.what;
}

TEST_F(TaskWindowsTest, BulkSendContentFollowsTheSendType) {
  base::Table& friends = app().tables.超级列表框_好友_列表_名单;
  friends.DeleteAllRows();
  for (int i = 0; i < 40; ++i) friends.AppendRow(FriendRow("友", "", "@f" + std::to_string(i)));

  // A fixed seed makes the random picks repeat from run to run. With 40 recipients, both lines get
  // picked.
  base::ThreadRandomEngine().seed(7);
  const auto random = ui::BuildBulkSendTasks(
      friends, 1, 7, {.pick = RowPick::kAll, .random = true, .text = "早上好<br/>晚上好"});
  std::set<std::string> seen;
  // With random on, each recipient gets one of the lines split at "<br/>", sent as text.
  for (const Task& task : random) {
    EXPECT_EQ(task.kind, "发送文本");
    seen.insert(task.content);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"早上好", "晚上好"})) << "a choice per recipient";

  // Without random, every recipient gets the whole text, "<br/>" included.
  const auto fixed =
      ui::BuildBulkSendTasks(friends, 1, 7, {.pick = RowPick::kAll, .text = "早上好<br/>晚上好"});
  EXPECT_EQ(fixed.front().content, "早上好<br/>晚上好");

  // A picture send ignores random and the text: the content is the picture path and the kind is
  // 发送图片.
  const auto picture = ui::BuildBulkSendTasks(friends, 1, 7,
                                              {.pick = RowPick::kAll,
                                               .picture = true,
                                               .random = true,
                                               .text = "字",
                                               .picture_path = "/p.png"});
  EXPECT_EQ(picture.front().content, "/p.png");
  EXPECT_EQ(picture.front().kind, "发送图片");
}

// The interval is a plain number of milliseconds, blanks around it allowed; anything else is
// refused (nullopt), never read as no pause.
TEST_F(TaskWindowsTest, IntervalIsAPlainNumber) {
  // Blanks around the number are trimmed. A value too large is clamped to 2147483647. Full-width
  // digits, units, a sign, a decimal point, an inner blank and an empty string are refused.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"100", 100},
      {" 1000 ", 1000},
      {"0", 0},
      {"99999999999", 2147483647},
      {"25毫秒", std::nullopt},
      {"1000ms", std::nullopt},
      {"１０００", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"10 00", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(ui::IntervalMilliseconds(text), ms) << text;
}

// A stop lets the task under way finish and ends the run there; the closing line counts the
// tasks done (a send the service confirmed), not the tasks listed.
TEST_F(TaskWindowsTest, StopEndsTheRunAfterTheTaskUnderWayAndCountsTheTasksDone) {
  Log log;
  std::mutex mutex;
  std::condition_variable changed;
  // first_started, release and finished are shared between the test thread and the worker, under
  // the mutex.
  bool first_started = false, release = false, finished = false;
  int actions = 0;
  ui::TaskRun run;
  run.tasks.assign(10, Task{.name = "友"});
  run.head_lines = {"开始\r\n"};
  // The action blocks until release is set, so the stop below arrives while the first task is
  // under way.
  run.action = [&](const Task&) {
    std::unique_lock lock(mutex);
    ++actions;
    first_started = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return ui::TaskOutcome{.line = "任务\r\n", .done = true};
  };
  // The tail line is given the count of outcomes marked done.
  run.tail_line = [](std::size_t count) { return "共计：" + std::to_string(count); };
  run.finished = [&] {
    std::lock_guard lock(mutex);
    finished = true;
    changed.notify_all();
  };
  ui::TaskRunner runner(app(), log.Sink());
  ASSERT_TRUE(runner.Start(run));
  EXPECT_FALSE(runner.Start(run)) << "one run at a time";
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return first_started; });
  }
  // Stop is called during the first task. Releasing the action afterwards lets that task finish,
  // log its line and end the run with a count of 1.
  runner.Stop();
  {
    std::unique_lock lock(mutex);
    release = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
  }
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"开始\r\n", "任务\r\n", "共计：1"}));
  EXPECT_TRUE(runner.Start(run)) << "a new run once the last has ended";
  // Stops the new run so it does not go on through all ten tasks.
  runner.Stop();
}

// A stop in a pause of ten minutes ends it at once; the next run of the same runner waits for
// the rest of that pause before its first task, and a stop ends that wait too.
TEST_F(TaskWindowsTest, StopEndsThePauseAndTheNextRunWaitsForItsRest) {
  Log log;
  std::mutex mutex;
  std::condition_variable changed;
  int actions = 0, finished = 0;
  ui::TaskRun run;
  run.tasks.assign(3, Task{.name = "友"});
  // Ten minutes between tasks, so after the first action the worker is in that pause.
  run.pause_ms = 600'000;
  run.action = [&](const Task&) {
    std::lock_guard lock(mutex);
    ++actions;
    changed.notify_all();
    return ui::TaskOutcome{.line = "任务\r\n", .done = true};
  };
  run.tail_line = [](std::size_t count) { return "共计：" + std::to_string(count); };
  run.finished = [&] {
    std::lock_guard lock(mutex);
    ++finished;
    changed.notify_all();
  };
  ui::TaskRunner runner(app(), log.Sink());
  ASSERT_TRUE(runner.Start(run));
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return actions == 1; });
  }
  // The stop wakes the worker out of the pause. The run ends with one task done; no head lines
  // were set, so none are logged.
  runner.Stop();
  {
    // Far below the pause, which the fault would sleep out.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return finished == 1; }));
  }
  EXPECT_FALSE(runner.Running());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"任务\r\n", "共计：1"}));

  // The second run on the same runner first waits out what is left of the pause. The stop ends
  // that wait, so no task runs and the tail counts 0.
  ASSERT_TRUE(runner.Start(run));
  runner.Stop();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return finished == 2; }));
  }
  EXPECT_EQ(actions, 1) << "no task of the new run before the rest of the pause";
  EXPECT_EQ(log.Lines().back(), "共计：0");
}

TEST_F(TaskWindowsTest, AbortEndsARequestInFlight) {
  ScriptedReply hang;
  hang.hang = true;
  // The update-chatroom request never gets a reply, so the invite's request hangs.
  server.Reply(testing_support::fake_send::kUpdateChatRoomPath, hang);
  Log log;
  bool finished = false;
  ui::TaskRun run;
  run.tasks = ui::BuildInviteTasks(app().tables.超级列表框_好友_列表_名单, RowPick::kAll, -1);
  // Each run's action gets its own copy of the client.
  run.action = [client = client](const Task& task) mutable {
    return ui::TaskOutcome{.line = ui::RunInviteTask(client, task, "@@g", "群")};
  };
  run.finished = [&finished] { finished = true; };
  ui::TaskRunner runner(app(), log.Sink());
  ASSERT_TRUE(runner.Start(run));
  ASSERT_TRUE(server.WaitForRequests(1));
  // Abort ends the hanging run within one second. It calls neither finished nor the log, and only
  // the one request was sent.
  EXPECT_TRUE(runner.Abort(std::chrono::milliseconds(1000)));
  EXPECT_FALSE(runner.Running());
  EXPECT_FALSE(finished);
  EXPECT_TRUE(log.Lines().empty()) << "an aborted task logs nothing";
  EXPECT_EQ(server.RequestsTo(testing_support::fake_send::kUpdateChatRoomPath).size(), 1u);
}

// Signing out ends the run under way in every task window: nothing of it reaches the service
// after the sign-out's first request, the log says in one line that it stopped, and the window
// gets its start button back.
TEST_F(TaskWindowsTest, SignOutEndsTheRunUnderWay) {
  namespace fake = testing_support::fake_send;
  base::Table& friends = app().tables.超级列表框_好友_列表_名单;
  base::Table& members = app().tables.超级列表框_群成员;
  // 40 extra rows in each table, so each run has many more tasks than the three requests it waits
  // for.
  for (int n = 0; n < 40; ++n) {
    friends.AppendRow(FriendRow("友", "", "@f" + std::to_string(n)));
    members.AppendRow(MemberRow("员", "否", "@n" + std::to_string(n), "@@g"));
  }
  webclient::PrepareSendMessageTemplate(client);
  struct Case {
    const char* what;
    const char* path;
    std::string reply;
    std::vector<Task> tasks;
    std::function<ui::TaskOutcome(webclient::WebClient&, const Task&)> action;
  };
  const Case cases[] = {
      {"friend bulk send", fake::kSendMsgPath, fake::SendMsgText(0),
       ui::BuildBulkSendTasks(friends, 1, 7,
                              {.pick = RowPick::kAll, .friends_only = true, .text = "晚安"}),
       &ui::RunBulkSendTask},
      {"inviting friends", fake::kUpdateChatRoomPath, fake::RetText(0),
       ui::BuildInviteTasks(friends, RowPick::kAll, -1),
       [](webclient::WebClient& own, const Task& task) {
         return ui::TaskOutcome{.line = ui::RunInviteTask(own, task, "@@g", "群")};
       }},
      {"removing members", fake::kUpdateChatRoomPath, fake::RetText(0),
       ui::BuildRemoveTasks(members, RowPick::kAll, -1),
       [](webclient::WebClient& own, const Task& task) {
         return ui::TaskOutcome{.line = ui::RunRemoveTask(own, task)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Signs in again because the previous case signed out; clearing the requests makes the counts
    // below belong to this case only.
    SignIn();
    server.ClearRequests();
    // A 100 ms reply delay plus the 100 ms pause keep the run going while the sign-out happens.
    server.Reply(c.path, {.body = c.reply, .delay = std::chrono::milliseconds(100)});
    Log log;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    ui::TaskRun run;
    run.tasks = c.tasks;
    run.action = [client = client, action = c.action](const Task& task) mutable {
      return action(client, task);
    };
    run.pause_ms = 100;
    run.tail_line = [](std::size_t) { return std::string("完成\r\n"); };
    run.finished = [&] {
      std::lock_guard lock(mutex);
      finished = true;
      changed.notify_all();
    };
    ui::TaskRunner runner(app(), log.Sink());
    ASSERT_TRUE(runner.Start(run));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in 50 ms steps, for up to 20 seconds, until at least three requests of this run
    // reached the path.
    while (server.RequestsTo(c.path).size() < 3 && std::chrono::steady_clock::now() < deadline)
      (void)server.WaitForRequests(server.Requests().size() + 1, std::chrono::milliseconds(50));
    ASSERT_GE(server.RequestsTo(c.path).size(), 3u);

    // The sign-out runs on the test thread while the worker is mid-run. The checks below require
    // the run to finish on its own, with no request to the path after the sign-out's first one,
    // and with fewer requests than tasks. They also require exactly one log line starting with
    // kSessionEndedText, and that it is the last line.
    webclient::SignOutWeChat(client);
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return finished; }));
    }
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(
        testing_support::FakeWeChatSession::AfterSignOut(server.Requests(), c.path).empty());
    EXPECT_LT(server.RequestsTo(c.path).size(), c.tasks.size());
    const std::vector<std::string> lines = log.Lines();
    const auto stopped = [](const std::string& line) {
      return line.starts_with(webclient::kSessionEndedText);
    };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), stopped), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(stopped(lines.back())) << lines.back();
  }
}

TEST_F(TaskWindowsTest, CreateSendsTheCheckedFriendsAndNamesTheGroup) {
  testing_support::fake_send::ScriptAll(server);
  ScriptedReply created;
  // A successful reply that names the new group "@@new1".
  created.body = "{\n\"BaseResponse\": {\n\"Ret\": 0\n}\n,\"ChatRoomName\": \"@@new1\"\n}";
  server.Reply(kCreatePath, created);
  base::Table& friends = app().tables.超级列表框_好友_列表_名单;
  // The checked friends become 甲, the quoted name and 丙. The checked official account stays out.
  friends.SetCheck(1, 0);  // the row without a user name
  friends.SetCheck(3, 1);  // the quote in its user name
  const std::vector<std::string> members = ui::CheckedFriendsForGroup(friends);

  EXPECT_EQ(ui::CreateNamedGroup(client, "新群", members), "@@new1");

  const auto requests = server.RequestsTo(kCreatePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].host, "wx.localhost");
  // The ticket is compared in its URL-encoded form.
  EXPECT_EQ(requests[0].QueryValue("pass_ticket"), "ticket%2B1");
  const Json body = Json::parse(requests[0].body);
  // The body lists the three members, with the quote escaped as JSON, and an empty Topic. The name
  // reaches the rule files through the rename call checked below.
  EXPECT_EQ(body["MemberCount"], 3);
  EXPECT_EQ(body["MemberList"],
            Json::parse(R"([{"UserName":"@a"},{"UserName":"@b\"q"},{"UserName":"@c"}])"));
  EXPECT_EQ(body["Topic"], "");
  EXPECT_EQ(body["BaseRequest"]["Uin"], 2100123456u);
  EXPECT_EQ(body["BaseRequest"]["Sid"], "sid123");

  ASSERT_FALSE(rules.Calls().empty());
  EXPECT_EQ(rules.Calls().back(),
            (std::vector<std::string>{"RenameGroupInRuleFiles", "@@new1", "新群"}));
  EXPECT_TRUE(Wrote("创建群聊成功..."));
  EXPECT_EQ(server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxinit").size(), 1u)
      << "the group list is read again after the rename";
}

TEST_F(TaskWindowsTest, CreateWithoutAGroupInTheReplyFails) {
  ScriptedReply refused;
  // A reply that gives Ret 1 and no ChatRoomName.
  refused.body = "{\n\"BaseResponse\": {\n\"Ret\": 1\n}\n}";
  server.Reply(kCreatePath, refused);
  // With no group in the reply, the result is empty. The request is still sent, with a count of 0
  // and an empty list.
  EXPECT_EQ(ui::CreateNamedGroup(client, "新群", {}), "");
  const Json body = Json::parse(server.RequestsTo(kCreatePath).at(0).body);
  EXPECT_EQ(body["MemberCount"], 0);
  EXPECT_EQ(body["MemberList"], Json::array());
  EXPECT_TRUE(Wrote("创建群聊失败，请减少好友勾选数量试试..."));
  EXPECT_EQ(port.Calls().back().what, "Flash") << "the failure flashes the status line";
  EXPECT_TRUE(server.RequestsTo(testing_support::fake_send::kUpdateChatRoomPath).empty());
}

TEST_F(TaskWindowsTest, RemovalDropsTheMemberFromListCountAndRecord) {
  testing_support::fake_send::ScriptAll(server);
  // A group row whose column 2 holds the member count, 5.
  app().tables.超级列表框_群列表.AppendRow({"1", "群", "5", "@@g"});
  std::filesystem::create_directories(app().paths.record_dir);
  ASSERT_TRUE(webclient::StartMemberRecord(app().paths, "@@g"));
  ASSERT_TRUE(webclient::AppendMemberRecords(
      app().paths, "@@g",
      {{.UserName = "@m1", .NickName = "张"}, {.UserName = "@m2", .NickName = "李"}}));

  const Task task =
      ui::BuildRemoveTasks(app().tables.超级列表框_群成员, RowPick::kSelected, 0).at(0);
  // Removes row 0, 张. The member row goes away, the group's count drops from 5 to 4, and only 李
  // stays in the record.
  EXPECT_EQ(ui::RunRemoveTask(client, task), "移出：张 成功\r\n");

  EXPECT_EQ(app().tables.超级列表框_群成员.FindRow("@m1", 0, 8), -1);
  EXPECT_EQ(app().tables.超级列表框_群成员.RowCount(), 3);
  EXPECT_EQ(app().tables.超级列表框_群列表.GetCell(0, 2), "4");
  const auto record = webclient::ReadMemberRecord(app().paths, "@@g");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].UserName, "@m2");
}

// A removal changes only what is its own: the member's row of its group (the list may still
// hold a row of the same member in a group shown before) and, in the record, the member alone.
// A join the intake records at the moment the removal has read the record is kept: it lands
// at once when nothing holds the record, or after the removal's write when the removal holds it
// from its read to its write.
TEST_F(TaskWindowsTest, RemovalChangesOnlyWhatIsItsOwn) {
  testing_support::fake_send::ScriptAll(server);
  const base::Paths& paths = app().paths;
  base::Table& members = app().tables.超级列表框_群成员;
  members.DeleteAllRows();
  // The same member is listed under two groups. Selecting row 1 removes the @@g one.
  members.AppendRow(MemberRow("张", "是", "@m1", "@@h"));
  members.AppendRow(MemberRow("张", "是", "@m1", "@@g"));
  std::filesystem::create_directories(paths.record_dir);
  ASSERT_TRUE(webclient::ReplaceMemberRecord(
      paths, "@@g",
      {{.UserName = "@m1", .NickName = "张"}, {.UserName = "@m2", .NickName = "李"}}));
  const std::filesystem::path record = *webclient::MemberRecordPath(paths, "@@g");

  std::atomic<bool> joined{false};
  std::promise<void> placed;
  std::future<void> join_placed = placed.get_future();
  std::jthread intake;
  {
    testing_support::ScopedReadObserver at_read([&](const std::filesystem::path& read) {
      // Acts only on the first read of this group's record. Other reads, and any later read, go on
      // untouched.
      if (read != record || joined.exchange(true)) return true;
      intake = std::jthread([&paths, &record, &placed] {
        std::mutex& lock = base::LockForPath(record);
        // try_lock shows whether the removal holds the per-path lock. If the lock is free, it is
        // released at once so the append can take it.
        const bool held = !lock.try_lock();
        if (!held) lock.unlock();
        if (held) placed.set_value();  // it waits for the removal's write
        EXPECT_TRUE(
            webclient::AppendMemberRecord(paths, "@@g", {.UserName = "@j", .NickName = "新人"}));
        if (!held) placed.set_value();  // recorded before the removal writes
      });
      // Holds the removal's read until the join is either written or waiting on the lock.
      join_placed.wait();
      return true;
    });
    const Task task = ui::BuildRemoveTasks(members, RowPick::kSelected, 1).at(0);
    EXPECT_EQ(ui::RunRemoveTask(client, task), "移出：张 成功\r\n");
  }
  // Joined after the observer's scope, once the removal has finished.
  if (intake.joinable()) intake.join();
  EXPECT_TRUE(joined);

  ASSERT_EQ(members.RowCount(), 1);
  EXPECT_EQ(members.GetCell(0, base::member_list::kGroupUserName), "@@h");
  std::vector<std::string> recorded;
  for (const webclient::MemberRecordEntry& m : webclient::ReadMemberRecord(paths, "@@g"))
    recorded.push_back(m.UserName);
  // 张 is gone from the record, 李 stays, and the join is kept after them.
  EXPECT_EQ(recorded, (std::vector<std::string>{"@m2", "@j"}));
}

}  // namespace
