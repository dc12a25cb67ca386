// Temporary directories, files and runs of vornc for the build tests.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace builder_support {

namespace fs = std::filesystem;

using test_temp::TempDir;

// Sources in tests use "\n"; on disk lines end with CR LF.
inline std::string OnDisk(const std::string& text) {
  std::string result;
  for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteSource(const std::string& path, const std::string& text) { WriteBytes(path, OnDisk(text)); }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Exists(const std::string& path) { return fs::exists(path); }

struct RunResult {
  int exit_code;
  std::string out;
  std::string err;
};

constexpr int kRunTimeoutMs = 60000;

// A run that hangs is killed and counts as killed by a signal.
inline int WaitBounded(pid_t pid) {
  int status = -1;
  for (int waited = 0; waited < kRunTimeoutMs; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

// A user without root's privileges, for what only an ordinary user's run shows.
struct OrdinaryUser {
  uid_t uid;
  gid_t gid;
  bool switch_needed;  // the tests run as root
};

// The user running the tests unless that is root, else "nobody"; none when root
// is all there is.
inline std::optional<OrdinaryUser> FindOrdinaryUser() {
  if (geteuid() != 0) return OrdinaryUser{geteuid(), getegid(), false};
  const passwd* entry = getpwnam("nobody");
  if (!entry || entry->pw_uid == 0) return std::nullopt;
  return OrdinaryUser{entry->pw_uid, entry->pw_gid, true};
}

// Gives the ordinary user the run of a test directory.
inline void OpenTo(const std::string& directory) { fs::permissions(directory, fs::perms::all); }

// Runs action in a child process as user and returns the exit code it returns.
template <class Action>
int RunAs(const OrdinaryUser& user, Action action) {
  pid_t pid = fork();
  if (pid == 0) {
    if (user.switch_needed && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
      _exit(126);
    _exit(action());
  }
  int status = WaitBounded(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs vornc with args, capturing both output streams through files in scratch;
// as the given user when one is given.
inline RunResult RunVornc(const std::vector<std::string>& args, const OrdinaryUser* user = nullptr) {
  TempDir scratch;
  std::string out_path = scratch / "stdout", err_path = scratch / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all;
  if (user && user->switch_needed)
    all = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid),
           "--clear-groups"};
  all.push_back(VORNC_PATH);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) status = WaitBounded(pid);
  posix_spawn_file_actions_destroy(&actions);
  int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {exit_code, ReadBytes(out_path), ReadBytes(err_path)};
}

// The first line of a run's error output.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace builder_support
