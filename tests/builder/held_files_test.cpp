// Files that are odd, linked, read-only or left half-written: what reading and
// saving do with them, on their own and in a whole compile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "builder/files.h"
#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

constexpr char kProgram[] = "PUB main\n";
constexpr char kOverwritesSource[] = ": is a source of this compile and is not overwritten";

void Save(const std::string& path, const std::string& bytes) {
  builder::SaveFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Returns 0 for a save that succeeds, else the errno of the FileError. RunAs passes the value on
// as a child's exit code.
int SaveErrno(const std::string& path, const std::string& bytes) {
  try {
    Save(path, bytes);
  } catch (const builder::FileError& error) {
    return error.error_number;
  }
  return 0;
}

// Hidden entries count too, and temporaries begin with a dot, so a count shows whether one was
// left.
size_t EntryCount(const std::string& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

fs::perms Mode(const std::string& path) { return fs::status(path).permissions(); }

std::string HostName() {
  char name[256] = {};
  // A name that is cut to fit may come without a terminator; the zero left in the last byte
  // supplies it.
  gethostname(name, sizeof name - 1);
  return name;
}

// A process id that no process has any more.
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  // Waiting is what frees the id: until then the ended child stays as a zombie, and its id still
  // counts as in use.
  waitpid(pid, nullptr, 0);
  return pid;
}

// A temporary as a save by process pid on host leaves it behind when killed.
std::string Temporary(const std::string& file, const std::string& host, pid_t pid) {
  // For t.obj, host h and process 42 this gives .t.obj.h.42.0.vorn-tmp.
  return "." + file + "." + host + "." + std::to_string(pid) + ".0.vorn-tmp";
}

TEST(InputFile, OpensOnlyRegularFilesAndNeverBlocks) {
  TempDir dir;
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
  // would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo.lumo").c_str(), 0644), 0);
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir / "fifo.lumo", dir / "fifo.lumo" + ": not a regular file"},
      {"/dev/null", "/dev/null: not a regular file"},
      {dir.Dir(), dir.Dir() + ": " + std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    try {
      builder::InputFile file(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const builder::FileError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

// Each case builds its files in the directory and names the file to save.
struct SaveCase {
  const char* situation;
  std::function<std::string(const TempDir&)> setup;
  // 0 when the save must succeed; check runs in either case.
  int error;
  std::function<void(const TempDir&)> check;
};

TEST(SaveFile, FileSituations) {
  const std::string host = HostName();
  const pid_t dead = DeadPid();
  const SaveCase cases[] = {
      {"relative link into another directory",
       [](const TempDir& dir) {
         WriteBytes(dir / "real/a.obj", "old");
         // A relative target counts from the directory of the link, so this leads from links/ to
         // real/. The save must write through it: the link stays, the target changes, and the
         // single entry in each directory shows that no temporary remains.
         fs::create_symlink("../real/a.obj", dir / "links/a.obj");
         return dir / "links/a.obj";
       },
       0,
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "links/a.obj"));
         EXPECT_EQ(ReadBytes(dir / "real/a.obj"), "new");
         EXPECT_EQ(EntryCount(dir / "links"), 1u);
         EXPECT_EQ(EntryCount(dir / "real"), 1u);
       }},
      {"chain of links, the last one absolute",
       [](const TempDir& dir) {
         WriteBytes(dir / "real/b.obj", "old");
         // b.obj leads to c.obj, and that to the file in real/. Both links must survive, so the
         // whole chain is followed before anything is replaced.
         fs::create_symlink(dir / "real/b.obj", dir / "links/c.obj");
         fs::create_symlink("c.obj", dir / "links/b.obj");
         return dir / "links/b.obj";
       },
       0,
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "links/b.obj"));
         EXPECT_TRUE(fs::is_symlink(dir / "links/c.obj"));
         EXPECT_EQ(ReadBytes(dir / "real/b.obj"), "new");
       }},
      {"dangling link: the target is created",
       [](const TempDir& dir) {
         fs::create_directories(dir / "real");
         fs::create_symlink("../real/d.obj", dir / "links/d.obj");
         return dir / "links/d.obj";
       },
       0,
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "links/d.obj"));
         EXPECT_EQ(ReadBytes(dir / "real/d.obj"), "new");
       }},
      {"links in a loop",
       [](const TempDir& dir) {
         // e.obj and f.obj lead to each other. The save must give up with ELOOP and leave nothing
         // beside the two links.
         fs::create_symlink("f.obj", dir / "links/e.obj");
         fs::create_symlink("e.obj", dir / "links/f.obj");
         return dir / "links/e.obj";
       },
       ELOOP, [](const TempDir& dir) { EXPECT_EQ(EntryCount(dir / "links"), 2u); }},
      {"hard link: the name saved to is replaced, the other keeps the old text",
       [](const TempDir& dir) {
         WriteBytes(dir / "real/h.obj", "old");
         // Both names share one file until the save. It puts a new file under the name it is given
         // and does not write into the old one, so the other name still reads "old".
         fs::create_hard_link(dir / "real/h.obj", dir / "other/h.obj");
         return dir / "real/h.obj";
       },
       0,
       [](const TempDir& dir) {
         EXPECT_EQ(ReadBytes(dir / "real/h.obj"), "new");
         EXPECT_EQ(ReadBytes(dir / "other/h.obj"), "old");
       }},
      {"the replacement keeps the mode",
       [](const TempDir& dir) {
         WriteBytes(dir / "m.obj", "old");
         // Since the saved file is a new one, the mode, 0640 here, has to be carried over from the
         // file it replaces.
         fs::permissions(dir / "m.obj", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return dir / "m.obj";
       },
       0,
       [](const TempDir& dir) {
         EXPECT_EQ(ReadBytes(dir / "m.obj"), "new");
         EXPECT_EQ(Mode(dir / "m.obj"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
      {"temporaries of killed saves",
       [&](const TempDir& dir) {
         // The first of these alone is removed: it has the target's name, this host and a dead
         // process. The next has a live process and another target; an id from another host says
         // nothing about processes here; the last two do not match the pattern, one by its ending
         // and one by the x before the number.
         WriteBytes(dir / Temporary("t.obj", host, dead), "killed");
         WriteBytes(dir / Temporary("u.obj", host, getpid()), "live");
         WriteBytes(dir / Temporary("t.obj", "elsewhere", dead), "another host's");
         WriteBytes(dir / (".t.obj." + host + "." + std::to_string(dead) + ".0.tmp"), "not ours");
         WriteBytes(dir / (".t.obj." + host + ".x" + std::to_string(dead) + ".0.vorn-tmp"), "no pid");
         return dir / "t.obj";
       },
       0,
       [&](const TempDir& dir) {
         EXPECT_FALSE(Exists(dir / Temporary("t.obj", host, dead)));
         EXPECT_EQ(EntryCount(dir.Dir()), 5u);  // t.obj and the four that are not a dead process's
       }},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.situation);
    TempDir dir;
    EXPECT_EQ(SaveErrno(c.setup(dir), "new"), c.error);
    c.check(dir);
  }
}

TEST(SaveFile, AnotherUsersTemporaryStays) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file another user owns";
  std::optional<OrdinaryUser> user = FindOrdinaryUser();
  if (!user) GTEST_SKIP() << "no ordinary user";
  TempDir dir;
  // Name, host and dead process are those of a temporary that a save removes, so the owner is the
  // one difference that keeps it.
  std::string theirs = dir / Temporary("t.obj", HostName(), DeadPid());
  WriteBytes(theirs, "theirs");
  ASSERT_EQ(chown(theirs.c_str(), user->uid, user->gid), 0);
  Save(dir / "t.obj", "new");
  EXPECT_TRUE(Exists(theirs));
}

TEST(SaveFile, AnOrdinaryUserMayNotReplaceAReadOnlyFile) {
  std::optional<OrdinaryUser> user = FindOrdinaryUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run as";
  TempDir dir;
  // With the directory open to all, its mode does not stop the replacement, so EACCES has to come
  // from the mode of the file itself.
  OpenTo(dir.Dir());
  std::string path = dir / "r.obj";
  WriteBytes(path, "old");
  ASSERT_EQ(chown(path.c_str(), user->uid, user->gid), 0);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The save runs in a child as the user, because root may write a file whatever its mode. A save
  // that went through would return 0, and a failed change of user 126.
  EXPECT_EQ(RunAs(*user, [&] { return SaveErrno(path, "new"); }), EACCES);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(EntryCount(dir.Dir()), 1u);
}

// Each case sets up a directory, runs vornc on files in it (names that do not
// start with "-" are taken inside the directory) and looks at what is left.
struct CompileCase {
  const char* situation;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;
  int exit_code;
  std::string message;  // a part of the error output, after the directory
  std::function<void(const TempDir&)> check;
};

TEST(Vornc, FileSituations) {
  const pid_t dead = DeadPid();
  const std::string host = HostName();
  auto nothing_beside = [](const std::string& name, size_t count) {
    // The inner function copies name and count, as these parameters are gone by the time check
    // runs. count covers all entries of the directory, the source included.
    return [=](const TempDir& dir) {
      EXPECT_EQ(ReadBytes(dir / name), OnDisk(kProgram));
      EXPECT_EQ(EntryCount(dir.Dir()), count);
    };
  };
  auto parent_of_kid = [](const TempDir& dir) { WriteSource(dir / "Top.lumo", "OBJ\n  k : \"kid\"\nPUB main\n"); };
  const CompileCase cases[] = {
      {"documentation file as the source",
       [](const TempDir& dir) { WriteSource(dir / "Notes.TXT", kProgram); },
       {"Notes.TXT"},
       1,
       "Notes.TXT" + std::string(kOverwritesSource),
       nothing_beside("Notes.TXT", 1)},
      {"object file as the source",
       [](const TempDir& dir) { WriteSource(dir / "X.obj", kProgram); },
       {"X.obj"},
       1,
       "X.obj" + std::string(kOverwritesSource),
       nothing_beside("X.obj", 1)},
      {"listing as the source",
       [](const TempDir& dir) { WriteSource(dir / "X.lst", kProgram); },
       {"--list", "X.lst"},
       1,
       "X.lst" + std::string(kOverwritesSource),
       nothing_beside("X.lst", 1)},
      {"image as the source",
       [](const TempDir& dir) { WriteSource(dir / "X.BIN", kProgram); },
       {"--bin", "X.BIN"},
       1,
       "X.BIN" + std::string(kOverwritesSource),
       nothing_beside("X.BIN", 1)},
      {"documentation file hard-linked to the source",
       [](const TempDir& dir) {
         // Two names for one file: comparing paths would not show that Top.TXT is the source. The
         // count of 2 is the source and its link.
         WriteSource(dir / "Top.lumo", kProgram);
         fs::create_hard_link(dir / "Top.lumo", dir / "Top.TXT");
       },
       {"Top.lumo"},
       1,
       "Top.TXT" + std::string(kOverwritesSource),
       nothing_beside("Top.lumo", 2)},
      {"FIFO as a sub-object's source",
       [&](const TempDir& dir) {
         // A FIFO in place of a sub-object's source is reported under its own name, and the run
         // must end and not wait for a writer.
         parent_of_kid(dir);
         mkfifo((dir / "kid.lumo").c_str(), 0644);
       },
       {"Top.lumo"},
       1,
       "kid.lumo: not a regular file",
       nullptr},
      {"FIFO as a sub-object's object file",
       [&](const TempDir& dir) {
         // With no kid.lumo beside it, the object file is what the search finds. The error is
         // placed at the start of the parent, and the text compared stops before the path that
         // follows.
         parent_of_kid(dir);
         mkfifo((dir / "kid.obj").c_str(), 0644);
       },
       {"Top.lumo"},
       1,
       "Top.lumo:1:1: error: Failure reading file ",
       nullptr},
      {"FIFO as a data file",
       [](const TempDir& dir) {
         WriteSource(dir / "Top.lumo", "DAT\n  FILE \"d.bin\"\n");
         mkfifo((dir / "d.bin").c_str(), 0644);
       },
       {"--dat-only", "Top.lumo"},
       1,
       "Top.lumo:1:1: error: Failure reading file ",
       nullptr},
      {"stale object whose name differs only in case",
       [&](const TempDir& dir) {
         parent_of_kid(dir);
         WriteSource(dir / "kid.lumo", kProgram);
         WriteBytes(dir / "KID.obj", "stale");
       },
       {"Top.lumo"},
       0,
       "",
       [](const TempDir& dir) { EXPECT_EQ(ReadBytes(dir / "KID.obj"), "stale"); }},
      {"object file as a link into another directory",
       [](const TempDir& dir) {
         WriteSource(dir / "Top.lumo", kProgram);
         WriteBytes(dir / "store/Top.obj", "old");
         fs::create_symlink("store/Top.obj", dir / "Top.obj");
       },
       {"Top.lumo"},
       0,
       "",
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "Top.obj"));
         EXPECT_NE(ReadBytes(dir / "store/Top.obj"), "old");
         EXPECT_EQ(EntryCount(dir / "store"), 1u);
       }},
      {"read-only object file, replaced only by root",
       [](const TempDir& dir) {
         // Root may write a read-only file, so the exit code and message expected depend on who
         // runs the tests.
         WriteSource(dir / "Top.lumo", kProgram);
         WriteBytes(dir / "Top.obj", "old");
         fs::permissions(dir / "Top.obj", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       {"Top.lumo"},
       geteuid() == 0 ? 0 : 1,
       geteuid() == 0 ? "" : "Top.obj: Permission denied",
       [](const TempDir& dir) {
         // Two truth values are compared: the old bytes must remain exactly when the user is not
         // root.
         EXPECT_EQ(ReadBytes(dir / "Top.obj") == "old", geteuid() != 0);
         EXPECT_EQ(Mode(dir / "Top.obj"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
      {"temporary a killed compile left",
       [&](const TempDir& dir) {
         WriteSource(dir / "Top.lumo", kProgram);
         // The count of 3 is the source, its object and its documentation file, so the dead
         // process's temporary must be gone.
         WriteBytes(dir / Temporary("Top.obj", host, dead), "killed");
       },
       {"Top.lumo"},
       0,
       "",
       nothing_beside("Top.lumo", 3)},
  };
  for (const CompileCase& c : cases) {
    SCOPED_TRACE(c.situation);
    TempDir dir;
    c.setup(dir);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg.starts_with("-") ? arg : dir / arg);
    RunResult run = RunVornc(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.message.empty()) EXPECT_EQ(run.err, "");
    else EXPECT_NE(run.err.find(dir.Dir() + c.message), std::string::npos) << run.err;
    if (c.check) c.check(dir);
  }
}

// A link that leads nowhere is reported under its own name, and the search does
// not go on past it to another directory's file.
TEST(Vornc, ABrokenLinkIsReportedUnderItsOwnName) {
  struct Case {
    const char* situation;
    const char* top;
    const char* link;
    const char* target;
    std::vector<std::string> options;
    std::string message;  // after the directory
  };
  // The cases hold pointers into this string, so it has to outlive them.
  const std::string parent = "OBJ\n  k : \"kid\"\nPUB main\n";
  const Case cases[] = {
      {"dangling source of a sub-object", parent.c_str(), "kid.lumo", "nowhere.lumo", {},
       "kid.lumo: " + std::string(std::strerror(ENOENT))},
      {"looping source of a sub-object", parent.c_str(), "kid.lumo", "kid.lumo", {},
       "kid.lumo: " + std::string(std::strerror(ELOOP))},
      {"dangling data file", "DAT\n  FILE \"d.bin\"\n", "d.bin", "nowhere.bin", {"--dat-only"}, "d.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    TempDir dir;
    WriteSource(dir / "Top.lumo", c.top);
    WriteSource(dir / "lib/kid.lumo", kProgram);  // what a search past the link would find
    WriteBytes(dir / "lib/d.bin", "lib");
    // The link lies beside Top.lumo, in a directory searched before the library, so the search
    // meets it first.
    fs::create_symlink(c.target, dir / c.link);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-L", dir / "lib", dir / "Top.lumo"});
    RunResult run = RunVornc(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(FirstLine(run.err).find(dir.Dir() + c.message), std::string::npos) << run.err;
    // Neither the library's path in the output nor an object compiled from its kid.lumo may
    // appear, which shows that the search ended at the link.
    EXPECT_EQ(run.err.find("lib/"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir / "lib/kid.obj"));
  }
}

TEST(Vornc, AnOrdinaryUserMayNotReplaceAReadOnlyObjectFile) {
  std::optional<OrdinaryUser> user = FindOrdinaryUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run as";
  TempDir dir;
  // As in the save test, the open directory leaves the object file's mode as the reason for the
  // refusal.
  OpenTo(dir.Dir());
  WriteSource(dir / "Top.lumo", kProgram);
  WriteBytes(dir / "Top.obj", "old");
  ASSERT_EQ(chown((dir / "Top.obj").c_str(), user->uid, user->gid), 0);
  fs::permissions(dir / "Top.obj", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // RunVornc changes to the user only when the tests run as root; otherwise this is already an
  // ordinary user's run.
  RunResult run = RunVornc({dir / "Top.lumo"}, &*user);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FirstLine(run.err), dir / "Top.lumo" + ":1:1: error: " + dir / "Top.obj" + ": Permission denied");
  EXPECT_EQ(ReadBytes(dir / "Top.obj"), "old");
}

}  // namespace
