// The synchronisation loop against the fake web service: K synccheck/webwxsync rounds of B
// messages each, dispatched to a rule engine that does nothing. Prints messages per second,
// CPU time of the loop's thread per message, and the loop's time against the same requests
// sent bare (no parsing, no dispatch).
// Usage: sync_dispatch_bench [rounds K] [messages per round B] [repetitions] [one-cpu]
// With "one-cpu" the whole process, the fake service included, runs on the first processor, as
// the program itself does: no wake-up crosses processors, so the figures wander far less.
// `taskset -c 0,1 sync_dispatch_bench` shows a machine of two processors.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/startup.h"
#include "base/time_util.h"
#include "base/web_request.h"
#include "bench/bench_support.h"
#include "support/fake_wechat_sync.h"
#include "support/web_test_fixture.h"
#include "webclient/session.h"
#include "webclient/sync_dispatch.h"
#include "webclient/sync_loop.h"
#include "webclient/sync_reply.h"

namespace {

namespace fake = testing_support::fake_sync;
using Clock = std::chrono::steady_clock;

using bench::Median;
using bench::Quantile;
using bench::ThreadCpuSeconds;

// Counts what reaches it; tells the bench when the last message of the run has come.
class CountingRules : public webclient::RuleEngine {
 public:
  void Expect(long long messages) {
    std::lock_guard lock(mutex_);
    expected_ = messages;
    seen_ = 0;
    done_ = false;
  }
  // Waits for the expected count; the loop thread's CPU seconds at that moment.
  // Nothing when the messages did not all come within a minute.
  std::optional<double> Wait() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::minutes(1), [&] { return done_; }))
      return std::nullopt;
    return cpu_at_end_;
  }
  [[nodiscard]] long long Seen() const { return seen_; }
  [[nodiscard]] long long Expected() {
    std::lock_guard lock(mutex_);
    return expected_;
  }
  Clock::time_point EndTime() const { return end_; }

  void HandleFriendMessage(const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&) override {
    Count();
  }
  void HandleGroupMessage(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&,
                          std::optional<std::int64_t>) override {
    Count();
  }
  void HandleFriendRequestMessage(const std::string&) override { Count(); }
  void HandleTransferMessage(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
    Count();
  }
  void HandleSystemMessage(const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&) override {
    Count();
  }
  void LoadGroupRuleFamilies() override {}
  void StartChatCommandRulesLoad() override {}
  void ReloadFriendRuleFamilies(const webclient::SessionTicket&) override {}
  void RunGroupTimedSendTick() override {}
  void RunFriendTimedSendTick() override {}
  void RenameGroupInRuleFiles(const std::string&, const std::string&) override {}
  void RenameGroupsInRuleFiles(const std::vector<webclient::ConfirmedGroupRename>&,
                               const std::vector<base::Row>&) override {}

 private:
  void Count() {
    if (++seen_ != expected_) return;
    std::lock_guard lock(mutex_);
    end_ = Clock::now();
    cpu_at_end_ = ThreadCpuSeconds();
    done_ = true;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<long long> seen_{0};
  long long expected_ = 0;
  bool done_ = false;
  double cpu_at_end_ = 0;
  Clock::time_point end_;
};

// A mix as a busy account sees it: group chat, friends, pictures, the odd system notice.
std::string RoundReply(int messages, int groups) {
  std::vector<fake::SyncMessage> list;
  for (int i = 0; i < messages; ++i) {
    const std::string group = "@@group" + std::to_string(i % groups);
    // Times a second apart: no two messages share a shown time.
    fake::SyncMessage m{.ToUserName = "@me",
                        .CreateTime = 1480918989 + i,
                        .MsgId = std::to_string(6280453512781446290ull + i)};
    switch (i % 10) {
      case 0:
        m.FromUserName = "@friend" + std::to_string(i);
        m.Content = "在吗？明天的活动几点开始";
        break;
      case 1:
        m.FromUserName = group;
        m.MsgType = 3;
        m.Content = "@member" + std::to_string(i) + ":<br/>&lt;?xml version=\"1.0\"?&gt;";
        break;
      case 2:
        m.FromUserName = group;
        m.MsgType = 10000;
        m.Content = "\"某人\"邀请\"新人\"加入了群聊";
        break;
      default:
        m.FromUserName = group;
        m.Content = "@member" + std::to_string(i) + ":<br/>大家好，今天的作业在群公告里，记得看";
    }
    list.push_back(std::move(m));
  }
  return fake::WebwxsyncText(list, {{1, 655}, {2, 656}, {3, 657}, {1000, 1480}});
}

struct Figures {
  double seconds = 0;
  double cpu_seconds = 0;
};

class Bench : public testing_support::WebTestFixture {
 public:
  Bench(int rounds, int messages) : rounds_(rounds), messages_(messages) {
    SignIn();
    app().state.session.Update(
        [](base::WebSessionValues& s) { s.WxSyncKey = "1_655|2_656|3_657|1000_1480"; });
    constexpr int kGroups = 20;
    for (int g = 0; g < kGroups; ++g)
      app().tables.超级列表框_群列表.AppendRow(
          base::CellsByName({{base::group_list::kNumber, std::to_string(g + 1)},
                             {base::group_list::kName, "群" + std::to_string(g)},
                             {base::group_list::kMemberCount, "100"},
                             {base::group_list::kUserName, "@@group" + std::to_string(g)},
                             {base::group_list::kSeq, std::to_string(1000 + g)}}));
    reply_ = RoundReply(messages, kGroups);
    // A poll answers "something new" until the loop has had all the messages of its run; then
    // it is held until the run is stopped. The bare run counts its own rounds. (A count of polls
    // left would let a poll still on its way from one run use up a round of the next.)
    server.Handle(fake::kSynccheckPath, [this](const testing_support::RecordedRequest&) {
      if (!loop_running_ || counting_.Seen() < counting_.Expected())
        return testing_support::ScriptedReply{.body = fake::SynccheckText(0, 2)};
      return testing_support::ScriptedReply{.body = fake::SynccheckText(0, 0), .hang = true};
    });
    server.Reply(fake::kWebwxsyncPath, {.body = reply_});
  }

  [[nodiscard]] std::size_t ReplyBytes() const { return reply_.size(); }

  // CPU seconds per message of the two stages on their own, away from the network: reading
  // the reply, and dispatching what was read. The best batch of each: what the code costs when
  // nothing else on the machine gets in the way.
  std::pair<double, double> StageCpuPerMessage(int batches, int passes) {
    counting_.Expect(-1);
    webclient::WebClient client{app(), counting_};
    double best_read = 1e9, best_dispatch = 1e9;
    webclient::SyncReplyData data;  // kept from pass to pass, as the loop keeps its array
    for (int batch = 0; batch < batches; ++batch) {
      double read = 0, dispatch = 0;
      for (int pass = 0; pass < passes; ++pass) {
        // The same reply every pass: a fresh memory of ids, or every message after the first
        // pass would be skipped as delivered twice.
        webclient::SeenMessageIds seen;
        const double start = ThreadCpuSeconds();
        webclient::ReadSyncReply(reply_, data);
        const double read_end = ThreadCpuSeconds();
        webclient::DispatchMessages(client, data.messages, reply_, seen);
        dispatch += ThreadCpuSeconds() - read_end;
        read += read_end - start;
      }
      const double messages = static_cast<double>(passes) * messages_;
      best_read = std::min(best_read, read / messages);
      best_dispatch = std::min(best_dispatch, dispatch / messages);
    }
    return {best_read, best_dispatch};
  }

  Figures RunLoop() {
    server.ClearRequests();
    counting_.Expect(static_cast<long long>(rounds_) * messages_);
    loop_running_ = true;
    webclient::WebClient client{app(), counting_};
    std::atomic<double> cpu_start{0};
    {
      const Clock::time_point start = Clock::now();
      base::Worker sync = app().threads.Start("sync", [&, client](std::stop_token) mutable {
        cpu_start = ThreadCpuSeconds();
        webclient::RunSyncLoop(client);
      });
      const base::ThreadId id = sync.Release();
      const std::optional<double> cpu_end = counting_.Wait();
      if (!cpu_end) {
        std::printf("a run did not finish: %lld of %lld messages came; the loop %s\n",
                    counting_.Seen(), static_cast<long long>(rounds_) * messages_,
                    app().state.WxSignedIn ? "still runs" : "signed out");
        for (const auto& call : port.Calls())
          if (call.what == "SetText") std::printf("  status line: %s\n", call.text.c_str());
        std::exit(1);
      }
      Figures figures{std::chrono::duration<double>(counting_.EndTime() - start).count(),
                      *cpu_end - cpu_start.load()};
      app().threads.StopAndJoin(id, std::chrono::seconds(10));
      loop_running_ = false;
      server.ReleaseHangs();
      return figures;
    }
  }

  // The same requests, one WebRequest each as the loop makes them, with no parsing or dispatch.
  Figures RunBare() {
    server.ClearRequests();
    Figures figures;
    const auto start = Clock::now();
    base::Worker bare = app().threads.Start("bare", [&](std::stop_token) {
      const double cpu_start = ThreadCpuSeconds();
      const base::WebSessionValues s = app().state.session.Get();
      std::size_t bytes = 0;
      for (int round = 0; round < rounds_; ++round) {
        webclient::SessionRequest check;
        check.url = webclient::HttpsUrl(
            s.WxPushHost,
            "/cgi-bin/mmwebwx-bin/synccheck?r=" + base::GetUnixTimestamp() +
                "&skey=%40crypt_skey&sid=sid123&uin=2100123456&deviceid=" +
                webclient::MakeDeviceId() +
                "&synckey=1_655%7C2_656%7C3_657%7C1000_1480&_=" + base::GetUnixTimestamp());
        check.headers = webclient::HeaderLine("Referer", webclient::RootAddress(s.WxHost));
        base::WebRequest check_request(app());
        bytes += webclient::SendSessionRequest(app(), check_request, check).body.size();

        webclient::SessionRequest sync;
        sync.method = "POST";
        sync.url = webclient::HttpsUrl(s.WxHost, "/cgi-bin/mmwebwx-bin/webwxsync?sid=" + s.WxSid +
                                                     "&skey=" + s.WxSkey +
                                                     "&pass_ticket=" + s.WxPassTicket);
        sync.body = R"({"BaseRequest":)" + webclient::BaseRequestJson(s) +
                    R"(,"SyncKey":{"Count":"4","List":[{"Key":1,"Val":655},{"Key":2,"Val":656},)"
                    R"({"Key":3,"Val":657},{"Key":1000,"Val":1480}]},"rr":-1728123456})";
        base::WebRequest sync_request(app());
        bytes += webclient::SendSessionRequest(app(), sync_request, sync).body.size();
      }
      figures.cpu_seconds = ThreadCpuSeconds() - cpu_start;
      if (bytes == 0) std::printf("bare run received nothing\n");
    });
    const base::ThreadId id = bare.Release();
    app().threads.Join(id, std::chrono::minutes(5));
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return figures;
  }

 private:
  int rounds_, messages_;
  std::string reply_;
  std::atomic<bool> loop_running_{false};
  CountingRules counting_;
};

// CPU seconds of one FormatMessageTime, which every dispatched message costs.
double TimeFormattingCpuSeconds(int calls) {
  const double start = ThreadCpuSeconds();
  std::size_t length = 0;
  for (int i = 0; i < calls; ++i)
    length += base::FormatMessageTime(std::to_string(1480918989 + i)).size();
  if (length == 0) std::printf("no time was formatted\n");
  return (ThreadCpuSeconds() - start) / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int messages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
  const bool one_cpu = argc > 4 && std::string(argv[4]) == "one-cpu";
  if (one_cpu) base::BindProcessToFirstCpu();
  bench::PrintSetting();

  Bench bench(rounds, messages);
  (void)bench.RunBare();  // connections and TLS sessions made before anything is measured
  (void)bench.RunLoop();

  // Each repetition runs the two back to back, in turns of order, and compares them with each
  // other: the machine's own ups and downs then weigh on both sides of every ratio alike.
  std::vector<double> loop_s, loop_cpu, bare_s, bare_cpu, ratios;
  for (int r = 0; r < repetitions; ++r) {
    Figures bare, loop;
    if (r % 2 == 0) {
      bare = bench.RunBare();
      loop = bench.RunLoop();
    } else {
      loop = bench.RunLoop();
      bare = bench.RunBare();
    }
    bare_s.push_back(bare.seconds);
    bare_cpu.push_back(bare.cpu_seconds);
    loop_s.push_back(loop.seconds);
    loop_cpu.push_back(loop.cpu_seconds);
    ratios.push_back(loop.seconds / bare.seconds);
  }
  const double total = static_cast<double>(rounds) * messages;
  const double loop = Median(loop_s), bare = Median(bare_s);
  std::printf(
      "rounds K=%d, messages per round B=%d, reply %zu bytes, %d repetitions (medians), %s\n",
      rounds, messages, bench.ReplyBytes(), repetitions,
      one_cpu ? "bound to the first processor" : "on the processors allowed");
  std::printf("loop:  %.0f messages/s, %.1f rounds/s, loop thread CPU %.2f us/message\n",
              total / loop, rounds / loop, Median(loop_cpu) / total * 1e6);
  std::printf(
      "bare:  %.1f rounds/s (same requests, no parsing or dispatch), thread CPU %.2f us "
      "per round's worth of messages\n",
      rounds / bare, Median(bare_cpu) / total * 1e6);
  const double ratio = Median(ratios);
  std::printf(
      "loop time / bare time, run beside run: %.3f (%+.1f%% over the bare requests; goal <= "
      "+10%%), middle half of the runs %.3f to %.3f\n",
      ratio, (ratio - 1) * 100, Quantile(ratios, 0.25), Quantile(ratios, 0.75));
  const double dispatch_us = (Median(loop_cpu) - Median(bare_cpu)) / total * 1e6;
  const double formatting_us = TimeFormattingCpuSeconds(2000) * 1e6;
  std::printf(
      "loop thread CPU beyond the requests: %.2f us/message, of which the shown time "
      "(base::FormatMessageTime) %.2f us\n",
      dispatch_us, formatting_us);
  const auto [read_cpu, dispatch_cpu] = bench.StageCpuPerMessage(15, 200);
  std::printf(
      "stages alone (best batch): reading the reply %.2f us/message, dispatch %.2f "
      "us/message\n",
      read_cpu * 1e6, dispatch_cpu * 1e6);
  return 0;
}
