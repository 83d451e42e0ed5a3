#include "base/startup.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A stand-in for /proc: one folder per process with its exe link or comm file.
class FakeProc {
 public:
  FakeProc() : root_(fs::temp_directory_path() / ("proc-" + std::to_string(getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~FakeProc() { fs::remove_all(root_); }
  void AddExe(int pid, const std::string& target) {
    fs::create_directories(Dir(pid));
    fs::create_symlink(target, Dir(pid) / "exe");
  }
  void AddCommOnly(int pid, const std::string& comm) {
    fs::create_directories(Dir(pid));
    std::ofstream(Dir(pid) / "comm") << comm << "\n";
  }
  std::string Root() const { return root_.string(); }

 private:
  fs::path Dir(int pid) const { return root_ / std::to_string(pid); }
  fs::path root_;
};

TEST(FindProcessIdsByNameTest, ComparesExecutableNamesIgnoringAsciiCase) {
  FakeProc proc;
  proc.AddExe(10, "/opt/a/qinglan");
  proc.AddExe(11, "/home/u/QingLan");              // differs only in case: a copy
  proc.AddExe(12, "/opt/a/qinglan2");              // another file name: not a copy
  proc.AddExe(13, "/opt/b/qinglan (deleted)");     // replaced on disk while running
  proc.AddExe(14, "/opt/qinglan/other");           // the folder does not count
  proc.AddCommOnly(15, "qinglan");                 // another user's process
  fs::create_directories(proc.Root() + "/self");   // not a process id
  std::vector<int> ids{99};
  EXPECT_EQ(base::FindProcessIdsByName("qinglan", ids, proc.Root()), 5);
  EXPECT_EQ(ids, (std::vector<int>{99, 10, 11, 13, 15}));
}

TEST(FindProcessIdsByNameTest, LongNamesCutInCommStillMatch) {
  FakeProc proc;
  proc.AddCommOnly(20, "a-very-long-pro");  // comm keeps 15 bytes
  std::vector<int> ids;
  EXPECT_EQ(base::FindProcessIdsByName("A-Very-Long-Program", ids, proc.Root()), 1);
  EXPECT_EQ(base::FindProcessIdsByName("a-very-long-pro", ids, proc.Root()), 2);
}

TEST(FindProcessIdsByNameTest, UnreadableListIsMinusOneAndKeepsTheList) {
  std::vector<int> ids{1, 2};
  EXPECT_EQ(base::FindProcessIdsByName("x", ids, "/nonexistent/proc"), -1);
  EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST(FindProcessIdsByNameTest, FindsItselfInTheRealProcessList) {
  std::vector<int> ids;
  EXPECT_GE(base::FindProcessIdsByName(base::OwnExecutableName(), ids), 1);
  EXPECT_NE(std::find(ids.begin(), ids.end(), getpid()), ids.end());
}

TEST(BindProcessToFirstCpuTest, LeavesOneProcessorForLaterThreads) {
  // In a child, so the test process keeps its processors.
  const pid_t child = fork();
  if (child == 0) {
    base::BindProcessToFirstCpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = -1;
    std::thread([&] {
      sched_getaffinity(0, sizeof(set), &set);
      count = CPU_COUNT(&set);
    }).join();
    _exit(count == 1 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
