#pragma once

#include <functional>
#include <string>

#include "base/lane.h"
#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// A rule worker: acts on one row of a real-time list, found by its id when the worker runs. A
// row deleted meanwhile is simply not found, and the worker does nothing.
using RowWorker = void (*)(webclient::WebClient& client, base::RowId row);

// Runs the work on a thread of the thread host with its own copy of the client; an exception
// ends only that work. Returns 0 when no thread could be started. The work answers for its
// session itself (the timed sends and chat commands carry theirs).
base::ThreadId StartClientWorker(const webclient::WebClient& client, std::string name,
                                 std::function<void(webclient::WebClient&)> work);

// StartClientWorker for work of the session signed in now (a message's rules, a transfer's
// reply or sale, an acceptance): the session is taken here, when the work is decided, and the
// worker is bound to it. Work that finds its session ended when its thread comes (it waited in
// the host's line across a sign-out, or across the next sign-in) does not run; work under way
// when the session ends is stopped, its request in flight cut, and sends nothing more.
base::ThreadId StartSessionWorker(const webclient::WebClient& client, std::string name,
                                  std::function<void(webclient::WebClient&)> work);

// StartClientWorker through a lane: the work runs once the lane has room for it, holding no
// worker meanwhile. False when the lane refused it (its line full, the program ending).
[[nodiscard]] bool PostClientWork(base::Lane& lane, const webclient::WebClient& client,
                                  std::function<void(webclient::WebClient&)> work);

// Runs the worker on a thread of the thread host, for the session signed in now
// (StartSessionWorker). The client is copied into the thread; what it refers to (the program
// state and the rule engine) lives until the host has joined every thread. Returns 0 when no
// thread could be started.
base::ThreadId StartRowWorker(const webclient::WebClient& client, std::string name,
                              RowWorker worker, base::RowId row);

// StartRowWorker for a worker of one group's rules, unless `rules` holds none whose cell in
// `group_column` is `group`: such a worker would find nothing to do, and none is started (0).
base::ThreadId StartGroupRuleWorker(const webclient::WebClient& client, std::string name,
                                    RowWorker worker, base::RowId row, const base::Table& rules,
                                    int group_column, const std::string& group);

// Whether the worker's thread has been asked to stop (sign-out, exit): a worker checks it
// between rules and sends nothing more once it is set.
[[nodiscard]] bool WorkerStopping();

// A notice text with every "{name}" (with this case) replaced by the member's name.
[[nodiscard]] std::string NoticeFor(std::string notice, const std::string& name);

}  // namespace rules
