// The program as a user runs it for weeks, compressed: its own start-up (app::Program, the main
// window offscreen, the Qt window port), the QR sign-in and the session start against the fake
// web service, a rule in every family's table, then N messages (default 100,000) through the
// synchronisation loop at full speed, 20 to a webwxsync reply. Nine of ten go to one of ten
// groups from one of twenty members and draw one auto-reply each (the advertisement and flood
// rules of the group walk their rules without flagging anyone; the "按秒" rule logs a line per
// message); one of ten comes from a friend and draws one friend auto-reply. Every reply is
// counted per receiver as the service receives it, so a reply lost or doubled shows.
// Prints, per 10,000 messages answered: the program's CPU time per message (the process minus
// the fake service's threads), the rate, the resident memory and the rows listed; then the
// thread high-water mark of the program, and what a listed row and a log line cost (the heap
// freed when the lists, then the log boxes are emptied at the end).
// Usage: program_soak [messages N] [messages per reply]
#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "bench/bench_support.h"
#include "rules/rule_catalogue.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sync.h"
#include "support/program_on_fakes.h"
#include "support/test_ca.h"
#include "ui/main_window.h"
#include "ui/qt_window_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::FakeWeChatSession;
namespace fake_sync = testing_support::fake_sync;
namespace fake_send = testing_support::fake_send;

constexpr int kGroups = 10;
constexpr int kMembers = 20;
constexpr int kStep = 10000;
constexpr char kFriend[] = "@friend01";

std::string GroupUserName(int g) { return "@@soakgroup" + std::to_string(g); }
std::string MemberUserName(int g, int m) {
  return "@soakmember" + std::to_string(g) + "x" + std::to_string(m);
}

// Thread ids of this process now.
std::set<int> TaskIds() {
  std::set<int> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    closedir(dir);
  }
  return ids;
}

double TaskCpuSeconds(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long ThreadCount() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("Threads:")) return std::atol(line.c_str() + 8);
  return 0;
}

double ResidentMegabytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// The rows of every family's rule table: one bound rule each. The group auto-reply answers
// "ping"; the advertisement rule's keyword never comes; the flood rules count lines and
// messages per second against thresholds no sender reaches; the friend auto-reply answers
// "ping" for every friend. The other families' rules are there and idle, as in a user's set-up.
void FillRuleTables(base::AppState& app) {
  for (const rules::RuleFamily& family : rules::AllRuleFamilies()) {
    std::vector<std::vector<std::string>> rows;
    for (int g = 0; g < kGroups; ++g) {
      std::vector<std::string> row(static_cast<std::size_t>(family.column_count));
      if (family.name_column >= 0) row[family.name_column] = "群" + std::to_string(g);
      if (family.user_name_column >= 0) row[family.user_name_column] = GroupUserName(g);
      rows.push_back(std::move(row));
    }
    switch (family.id) {
      case rules::RuleFamilyId::kGroupAnswer:
        rows.clear();
        for (int g = 0; g < kGroups; ++g)
          rows.push_back({"", "群", "ping", "模糊", "文本", "pong", "固定", GroupUserName(g), ""});
        break;
      case rules::RuleFamilyId::kGroupAdvertisement:
        rows.clear();
        for (int g = 0; g < kGroups; ++g)
          rows.push_back({"", "群", "广告词", "只移出群", "", GroupUserName(g), ""});
        break;
      case rules::RuleFamilyId::kGroupHarass:
        rows.clear();
        for (int g = 0; g < kGroups; ++g) {
          rows.push_back({"", "群", "按行", "1", "50", "只移出群", "", GroupUserName(g), ""});
          rows.push_back({"", "群", "按秒", "1", "50", "只移出群", "", GroupUserName(g), ""});
        }
        break;
      case rules::RuleFamilyId::kFriendAnswer:
        rows = {{"", "全部好友", "ping", "模糊", "文本", "pong", "固定", "", ""}};
        break;
      default:
        break;
    }
    std::vector<int> checks(rows.size(), 1);
    (app.tables.*family.table).ReplaceAllRows(std::move(rows), std::move(checks));
  }
}

// The service's side of the run: hands out the messages in replies of `per_reply` and counts
// the replies by receiver.
class Feed {
 public:
  Feed(int total, int per_reply) : total_(total), per_reply_(per_reply) {}

  void Open() { open_ = true; }
  [[nodiscard]] bool Pending() const { return open_ && served_ < total_; }

  std::string NextReply() {
    std::lock_guard lock(mutex_);
    std::vector<fake_sync::SyncMessage> messages;
    if (open_) {
      for (int n = 0; n < per_reply_ && served_ < total_; ++n, ++served_) {
        const int i = served_;
        fake_sync::SyncMessage m;
        m.ToUserName = "@me";
        if (i % 10 == 9) {
          m.FromUserName = kFriend;
          m.Content = "ping " + std::to_string(i);
        } else {
          const int g = i % kGroups;
          m.FromUserName = GroupUserName(g);
          m.Content =
              MemberUserName(g, (i / kGroups) % kMembers) + ":<br/>ping " + std::to_string(i);
        }
        // About 700 messages a second of the service's clock.
        m.CreateTime = 1700000000 + i / 700;
        m.MsgId = std::to_string(5000000000LL + i);
        messages.push_back(std::move(m));
      }
    }
    ++round_;
    return fake_sync::WebwxsyncText(messages, {{1, 700 + round_}, {2, 700 + round_}});
  }

  void CountReply(const std::string& body) {
    const std::string key = "\"ToUserName\":\"";
    const std::size_t at = body.find(key);
    std::string to;
    if (at != std::string::npos) {
      const std::size_t start = at + key.size();
      to = body.substr(start, body.find('"', start) - start);
    }
    std::lock_guard lock(mutex_);
    ++replies_by_receiver_[to];
    ++replies_;
  }
  [[nodiscard]] long Replies() const { return replies_.load(); }

  // Replies each receiver should have had after all the messages, against what it had.
  void PrintCheck() {
    std::map<std::string, long> expected;
    for (int i = 0; i < total_; ++i)
      ++expected[i % 10 == 9 ? std::string(kFriend) : GroupUserName(i % kGroups)];
    std::lock_guard lock(mutex_);
    const bool exact = expected == replies_by_receiver_;
    std::printf("replies: %ld for %d messages, every message answered exactly once: %s\n",
                replies_.load(), total_, exact ? "yes" : "NO");
    if (!exact)
      for (const auto& [to, count] : replies_by_receiver_)
        std::printf("  %s: %ld (expected %ld)\n", to.c_str(), count, expected[to]);
  }

 private:
  const int total_, per_reply_;
  std::mutex mutex_;
  std::atomic<bool> open_{false};
  std::atomic<int> served_{0};
  int round_ = 0;
  std::atomic<long> replies_{0};
  std::map<std::string, long> replies_by_receiver_;
};

// Keeps the highest thread count of the program (the process less the fake service's threads
// and this sampler) seen at any millisecond.
class ThreadSampler {
 public:
  explicit ThreadSampler(long others) : others_(others), thread_([this] { Run(); }) {}
  ~ThreadSampler() {
    stop_ = true;
    thread_.join();
  }
  [[nodiscard]] long HighWater() const { return high_.load(); }
  void Reset() { high_ = 0; }

 private:
  void Run() {
    while (!stop_) {
      const long now = ThreadCount() - others_ - 1;
      if (now > high_) high_ = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const long others_;
  std::atomic<bool> stop_{false};
  std::atomic<long> high_{0};
  std::thread thread_;
};

void Pump(int milliseconds) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
  const auto end = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::max(kStep, std::atoi(argv[1])) / kStep * kStep : 100000;
  const int per_reply = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  qputenv("QT_QPA_PLATFORM", "offscreen");

  // The fake service first, so that its threads can be told apart from the program's.
  (void)testing_support::TestCa();
  const std::set<int> before_fake = TaskIds();
  testing_support::FakeHttpsServer server;
  std::set<int> fake_tids;
  for (std::size_t last = 0; fake_tids.size() != last || fake_tids.empty();) {
    last = fake_tids.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fake_tids.clear();
    for (int tid : TaskIds())
      if (!before_fake.contains(tid)) fake_tids.insert(tid);
  }
  const auto fake_cpu = [&] {
    double sum = 0;
    for (int tid : fake_tids) sum += TaskCpuSeconds(tid);
    return sum;
  };
  const auto program_cpu = [&] { return ProcessCpuSeconds() - fake_cpu(); };
  ThreadSampler sampler(static_cast<long>(fake_tids.size()));

  QApplication application(argc, argv);
  auto port = std::make_unique<ui::QtWindowPort>();
  auto run = std::make_unique<testing_support::ProgramOnFakes>(server, *port);
  app::Program* program = &run->program();
  base::AppState& state = run->state();
  if (!run->Start()) {
    std::fprintf(stderr, "the program did not start\n");
    return 1;
  }
  ui::MainWindowOptions options;
  options.tray_available = [] { return false; };
  options.quit = [] {};
  auto window = std::make_unique<ui::MainWindow>(state, program->client(), std::move(options));
  port->SetRoot(window.get());
  window->show();

  // The service: sign-in, a session of ten groups of twenty members and a friend, then the feed.
  std::vector<testing_support::FakeGroup> groups;
  for (int g = 0; g < kGroups; ++g) {
    testing_support::FakeGroup group{GroupUserName(g), "群" + std::to_string(g), {}};
    for (int m = 0; m < kMembers; ++m)
      group.members.push_back({.uin = std::to_string(3000000 + g * kMembers + m),
                               .user_name = MemberUserName(g, m),
                               .nick_name = "成员" + std::to_string(g) + "_" + std::to_string(m)});
    groups.push_back(std::move(group));
  }
  const testing_support::FakeSignInToSession service(server, run->hosts(), groups,
                                                     {{"1", "650"}, {"2", "651"}});
  fake_send::ScriptAll(server);

  Feed feed(total, per_reply);
  std::atomic<bool> groups_read{false};
  server.Handle(FakeWeChatSession::kSyncPath, [&](const testing_support::RecordedRequest&) {
    testing_support::ScriptedReply reply;
    // The session start's group read comes first.
    if (!groups_read.exchange(true))
      reply.body = FakeWeChatSession::GroupSyncReplyText(groups);
    else
      reply.body = feed.NextReply();
    return reply;
  });
  server.Handle(FakeWeChatSession::kSyncCheckPath, [&](const testing_support::RecordedRequest&) {
    testing_support::ScriptedReply reply;
    if (feed.Pending()) {
      reply.body = fake_sync::SynccheckText(0, 2);
    } else {
      reply.body = fake_sync::SynccheckText(0, 0);
      reply.delay = std::chrono::milliseconds(200);
    }
    return reply;
  });
  server.Handle(fake_send::kSendMsgPath, [&](const testing_support::RecordedRequest& request) {
    feed.CountReply(request.body);
    testing_support::ScriptedReply reply;
    reply.body = fake_send::SendMsgText(0);
    return reply;
  });

  auto view = std::make_shared<testing_support::SilentQrView>();
  if (webclient::RunQrSignInThread(program->client(), view).Release() == 0) return 1;
  // Signed in, the loaders done: only the synchronisation loop runs.
  const bool ready = PumpUntil(
      [&] {
        return state.tables.超级列表框_群列表.RowCount() == kGroups &&
               state.state.WxSignedIn.load() == 1 && state.threads.RunningCount() == 1 &&
               !server.RequestsTo(FakeWeChatSession::kSyncCheckPath).empty();
      },
      std::chrono::seconds(60));
  if (!ready) {
    std::fprintf(stderr, "the sign-in did not finish\n");
    return 1;
  }
  Pump(300);
  FillRuleTables(state);
  Pump(300);
  server.ClearRequests();

  bench::PrintSetting();
  std::printf("%d messages, %d to a reply; a rule in each of %zu families\n", total, per_reply,
              rules::AllRuleFamilies().size());
  std::printf("%9s %14s %10s %10s %10s\n", "messages", "CPU us/msg", "msgs/s", "RSS MB", "rows");
  const auto listed = [&] {
    return state.tables.超级列表框_群组_实时消息.RowCount() +
           state.tables.超级列表框_好友_聊天消息.RowCount();
  };
  sampler.Reset();
  const double rss_start = ResidentMegabytes();
  const double cpu_start = program_cpu();
  const auto wall_start = Clock::now();
  double cpu_last = cpu_start;
  auto wall_last = wall_start;
  std::vector<double> per_step;
  feed.Open();
  for (long next = kStep; next <= total; next += kStep) {
    if (!PumpUntil([&] { return feed.Replies() >= next; }, std::chrono::seconds(600))) {
      std::fprintf(stderr, "stalled at %ld replies\n", feed.Replies());
      break;
    }
    const double cpu = program_cpu();
    const auto wall = Clock::now();
    const double us = (cpu - cpu_last) * 1e6 / kStep;
    per_step.push_back(us);
    std::printf("%9ld %14.0f %10.0f %10.1f %10d\n", next, us,
                kStep / std::chrono::duration<double>(wall - wall_last).count(),
                ResidentMegabytes(), listed());
    std::fflush(stdout);
    cpu_last = cpu;
    wall_last = wall;
    server.ClearRequests();  // the fake's own record of requests is no part of the program
  }
  const double cpu_all = program_cpu() - cpu_start;
  const double seconds = std::chrono::duration<double>(Clock::now() - wall_start).count();
  // The last workers, the last log lines and the views catch up.
  (void)PumpUntil([&] { return state.threads.RunningCount() <= 1; }, std::chrono::seconds(60));
  Pump(1000);
  std::printf("whole run: %.0f us CPU per message, %.0f messages/s\n", cpu_all * 1e6 / total,
              total / seconds);
  if (per_step.size() >= 2)
    std::printf("CPU per message, last 10,000 / first 10,000: %.2f\n",
                per_step.back() / per_step.front());
  std::printf("threads of the program, high-water mark: %ld\n", sampler.HighWater());
  feed.PrintCheck();

  // What the lists and the log boxes hold: the heap they give back when they are emptied.
  const int rows = listed();
  const double rss_end = ResidentMegabytes();
  const std::size_t heap_full = HeapInUse();
  state.tables.超级列表框_群组_实时消息.DeleteAllRows();
  state.tables.超级列表框_好友_聊天消息.DeleteAllRows();
  Pump(1000);
  const std::size_t heap_no_rows = HeapInUse();
  long lines = 0;
  for (QPlainTextEdit* log : window->findChildren<QPlainTextEdit*>()) {
    if (!log->objectName().startsWith(QString::fromUtf8("编辑框_")) ||
        !log->objectName().endsWith(QString::fromUtf8("日志")))
      continue;
    lines += log->blockCount();
    log->clear();
  }
  Pump(500);
  const std::size_t heap_no_logs = HeapInUse();
  std::printf("resident memory: %.1f MB at the start, %.1f MB at the end\n", rss_start, rss_end);
  std::printf(
      "a listed row: %.0f bytes (%d rows); a log line: %.0f bytes (%ld lines)\n",
      static_cast<double>(heap_full - heap_no_rows) / std::max(rows, 1), rows,
      static_cast<double>(heap_no_rows - heap_no_logs) / static_cast<double>(std::max(lines, 1L)),
      lines);
  std::fflush(stdout);
  // The figures are out; the end of the program is no part of them.
  std::_Exit(0);
}
