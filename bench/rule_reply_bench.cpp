// The group rule engine against the fake web service, with 100 groups of 1,000 rules in each of
// the auto-reply, advertisement and flood tables (one auto-reply rule of each group answers).
// Prints:
//  - the time from a webwxsync reply in hand (read, dispatched, listed, three workers started,
//    the rules walked) to the webwxsendmsg request reaching the service, against the time of a
//    bare SendTextMessage to the same service, the two measured pair by pair in alternating
//    order: p50 and p99 of each, their ratios, and the spread of the ratio of the pairs;
//  - the same bare send made by a worker of the thread host (a thread's hand-over alone);
//  - messages per second when replies of many messages come back to back;
//  - the cost of one "按秒" count (a sender's messages of one second in one group) over a
//    real-time list of 1,000 and of 100,000 rows spread over the 100 groups (and, apart,
//    of the list's first count).
// Every message has a sender and a second of its own, so that no flood rule fires: the flood
// guard walks its rules without removing anyone.
// Window writes are kept until the window would take them, as in the program (pending_port.h).
// Usage: rule_reply_bench [samples] [burst messages] [answer-only]
// Run it under `taskset -c 0` and `taskset -c 0,1` as well to see a small machine.
// With "answer-only" the advertisement and flood tables stay empty: the figures then show the
// auto-reply's own path, without the two other workers (whose flood rules each write a log line)
// competing for the processors.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pending_port.h"
#include "rules/engine.h"
#include "rules/group_harass_rules.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_sync.h"
#include "support/web_test_fixture.h"
#include "webclient/send_message.h"
#include "webclient/sync_dispatch.h"
#include "webclient/sync_reply.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace send = testing_support::fake_send;
namespace sync = testing_support::fake_sync;

constexpr int kGroups = 100;
constexpr int kRulesPerGroup = 1000;

std::string GroupName(int g) { return "@@benchgroup" + std::to_string(g); }

// Arrival times of the sends, as the fake service sees them.
class Arrivals {
 public:
  void Add() {
    std::lock_guard lock(mutex_);
    times_.push_back(Clock::now());
    changed_.notify_all();
  }
  // Waits for the next `count` arrivals (at most a minute); the last one's time.
  Clock::time_point Take(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return times_.size() >= count; });
    Clock::time_point last = Clock::now();
    for (std::size_t i = 0; i < count && !times_.empty(); ++i) {
      last = times_.front();
      times_.pop_front();
    }
    return last;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Clock::time_point> times_;
};

void FillRules(base::AppState& app, bool answer_only) {
  std::vector<std::vector<std::string>> answer, ad, flood;
  std::vector<int> checks;
  for (int g = 0; g < kGroups; ++g)
    for (int r = 0; r < kRulesPerGroup; ++r) {
      const std::string group = GroupName(g), keyword = "词" + std::to_string(r);
      const bool answers = r == kRulesPerGroup - 1;
      answer.push_back(
          {"", "群", answers ? "ping" : keyword, "模糊", "文本", "pong", "固定", group, ""});
      ad.push_back({"", "群", "广告" + keyword, "只移出群", "", group, ""});
      flood.push_back(
          {"", "群", r % 2 == 0 ? "按行" : "按秒", "1", "50", "只移出群", "", group, ""});
      checks.push_back(1);
    }
  app.tables.超级列表框_群组_回复规则.ReplaceAllRows(answer, checks);
  if (answer_only) return;
  app.tables.超级列表框_群组_广告规则.ReplaceAllRows(ad, checks);
  app.tables.超级列表框_群组_炸群规则.ReplaceAllRows(flood, checks);
}

std::string ReplyWith(int first, int count) {
  std::vector<sync::SyncMessage> messages;
  for (int i = 0; i < count; ++i) {
    sync::SyncMessage m;
    m.FromUserName = GroupName((first + i) % kGroups);
    m.ToUserName = "@me";
    m.Content = "@member" + std::to_string(first + i) + ":<br/>ping " + std::to_string(first + i);
    m.CreateTime = 1480918989 + first + i;
    m.MsgId = std::to_string(1000000 + first + i);
    messages.push_back(m);
  }
  return sync::WebwxsyncText(messages, {{1, 1}, {2, 2}, {3, 3}, {1000, 4}});
}

// Waits for every worker to return, then lets the window take what they wrote.
void WaitIdle(base::AppState& app, bench::PendingPort& port) {
  while (app.threads.RunningCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  (void)port.Take();
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  const int burst = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  const bool answer_only = argc > 3 && std::string(argv[3]) == "answer-only";

  bench::PendingPort port;  // outlives the fixture, as the window outlives the program state
  testing_support::WebTestFixture web(&port);
  web.SignIn("@me");
  send::ScriptAll(web.server);
  Arrivals arrivals;
  web.server.Handle(send::kSendMsgPath, [&](const testing_support::RecordedRequest&) {
    arrivals.Add();
    testing_support::ScriptedReply reply;
    reply.body = send::SendMsgText(0);
    return reply;
  });
  rules::Engine engine(web.app());
  webclient::WebClient client = engine.Client();
  webclient::SeenMessageIds seen;  // the session's, as the sync loop keeps it
  webclient::PrepareSendMessageTemplate(client);
  for (int g = 0; g < kGroups; ++g)
    web.app().tables.超级列表框_群列表.AppendNumberedRow(
        {"", "群" + std::to_string(g), "3", GroupName(g), ""});
  FillRules(web.app(), answer_only);

  // Warm the connection.
  (void)webclient::SendTextMessage(client, "warm", GroupName(0));
  (void)arrivals.Take(1);
  const auto ms_since = [](Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
  };
  const auto engine_reply = [&](int i) {
    const std::string reply = ReplyWith(i, 1);
    const auto start = Clock::now();
    const auto data = webclient::ReadSyncReply(reply);
    webclient::DispatchMessages(client, data->messages, reply, seen);
    const double ms = ms_since(start, arrivals.Take(1));
    WaitIdle(web.app(), port);
    return ms;
  };
  const auto bare_send = [&](int i) {
    const auto start = Clock::now();
    (void)webclient::SendTextMessage(client, "pong", GroupName(i % kGroups));
    return ms_since(start, arrivals.Take(1));
  };
  // The first reply builds the rule tables' indexes and reads the nick names: once per table
  // change, not per message.
  (void)engine_reply(0);
  std::vector<double> engine_ms, bare_ms, thread_ms, ratios;
  for (int i = 0; i < samples; ++i) {
    // The two sides alternate which goes first, so that neither always follows the other.
    double engine = 0, bare = 0;
    if (i % 2 == 0) {
      bare = bare_send(i);
      engine = engine_reply(i + 1);
    } else {
      engine = engine_reply(i + 1);
      bare = bare_send(i);
    }
    engine_ms.push_back(engine);
    bare_ms.push_back(bare);
    ratios.push_back(engine / bare);

    // The same send on a thread of the host, as a rule worker sends.
    const auto start = Clock::now();
    (void)web.app()
        .threads
        .Start("bare send",
               [&client, i](std::stop_token) {
                 (void)webclient::SendTextMessage(client, "pong", GroupName(i % kGroups));
               })
        .Release();
    thread_ms.push_back(ms_since(start, arrivals.Take(1)));
    WaitIdle(web.app(), port);
  }
  const double e50 = bench::Quantile(engine_ms, 0.5), e99 = bench::Quantile(engine_ms, 0.99);
  const double b50 = bench::Quantile(bare_ms, 0.5), b99 = bench::Quantile(bare_ms, 0.99);
  bench::PrintSetting();
  std::printf("rules: %d groups x %d rules in %s\n", kGroups, kRulesPerGroup,
              answer_only ? "the auto-reply table" : "each of 3 tables");
  std::printf("reply->send        p50 %.3f ms  p99 %.3f ms  (%d pairs)\n", e50, e99, samples);
  std::printf("bare send          p50 %.3f ms  p99 %.3f ms\n", b50, b99);
  std::printf("send, host thread  p50 %.3f ms  p99 %.3f ms\n", bench::Quantile(thread_ms, 0.5),
              bench::Quantile(thread_ms, 0.99));
  std::printf("ratio              p50 %.2fx (goal 1.3x)  p99 %.2fx (goal 3x)\n", e50 / b50,
              e99 / b99);
  std::printf(
      "ratio reply/bare, pair beside pair: median %.2f, middle half %.2f to %.2f, all %.2f to "
      "%.2f\n",
      bench::Median(ratios), bench::Quantile(ratios, 0.25), bench::Quantile(ratios, 0.75),
      bench::Quantile(ratios, 0.0), bench::Quantile(ratios, 1.0));

  // Back to back: replies of 20 messages each, until `burst` messages have been answered.
  const int per_reply = 20;
  const auto burst_start = Clock::now();
  for (int sent = 0; sent < burst; sent += per_reply) {
    const std::string reply = ReplyWith(samples + 1 + sent, std::min(per_reply, burst - sent));
    const auto data = webclient::ReadSyncReply(reply);
    webclient::DispatchMessages(client, data->messages, reply, seen);
    (void)port.Take();  // the window's turn between two replies
  }
  const auto burst_end = arrivals.Take(static_cast<std::size_t>(burst));
  WaitIdle(web.app(), port);
  const double seconds = std::chrono::duration<double>(burst_end - burst_start).count();
  std::printf("throughput    %.0f msgs/s (%d messages, each answered)\n", burst / seconds, burst);

  // One "按秒" count over lists of 1k and 100k rows, the sender's rows spread through them and
  // through the groups: the guard counts his messages of the second in one group.
  constexpr const char* kSecond = "1480919415";
  constexpr const char* kSecondBefore = "1480919414";
  for (const int rows : {1000, 100000}) {
    base::Table list("list", web.app().tables.超级列表框_群组_实时消息.Columns());
    std::vector<std::vector<std::string>> cells;
    namespace row = base::group_row;
    for (int r = 0; r < rows; ++r) {
      const std::string sender = r % 3 == 0 ? "@flooder" : "@other";
      cells.push_back(base::CellsByName({{row::kNumber, std::to_string(r + 1)},
                                         {row::kSenderNick, "n"},
                                         {row::kGroupName, "群"},
                                         {row::kText, "t"},
                                         {row::kTime, r % 97 == 0 ? "09:30:15" : "09:30:14"},
                                         {row::kGroup, GroupName(r % kGroups)},
                                         {row::kSender, sender},
                                         {row::kMessageSender, sender},
                                         {row::kSecond, r % 97 == 0 ? kSecond : kSecondBefore}}));
    }
    list.ReplaceAllRows(cells);
    const std::string group = GroupName(0);
    // The first count of a list sets up what later counts read, once per list and refill, as
    // the program's first message does: timed apart from the counts of every later message.
    const auto first_start = Clock::now();
    (void)rules::MessagesOfSecond(list, group, "@flooder", kSecond);
    const double first_us =
        std::chrono::duration<double, std::micro>(Clock::now() - first_start).count();
    const int repeats = 2000;  // the same for both lengths, so that both figures mean the same
    int found = 0;
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
      found += rules::MessagesOfSecond(list, group, "@flooder", kSecond);
    const double us =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats;
    std::printf("按秒 count   %6d rows: %.3f us per message (%d matching; first count %.0f us)\n",
                rows, us, found / repeats, first_us);
  }
  web.app().threads.StopAll(std::chrono::seconds(10));
  return 0;
}
