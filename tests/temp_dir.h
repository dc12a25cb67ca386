// The one way tests make a scratch folder: under the system's temporary
// directory, named after the running suite and test (so a folder left behind
// says whose it is) and made unique by mkdtemp (ctest runs tests side by side,
// and two suites may have tests of the same name).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace test_temp {

// A fresh folder, removed with everything in it unless Keep() was called.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / ("vorn-" + TestName() + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a folder like " << pattern;
    path_ = pattern;
  }
  ~TempDir() {
    if (keep_) return;
    std::error_code ignored;
    // A test may leave its folder read-only; the owner may always make it writable again.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of name inside the folder; subfolders are created on the way.
  std::string operator/(const std::string& name) const {
    std::filesystem::path full = path_ / name;
    std::filesystem::create_directories(full.parent_path());
    return full.string();
  }
  // The folder with a trailing '/', for names joined by hand.
  std::string Dir() const { return path_.string() + "/"; }
  const std::filesystem::path& path() const { return path_; }
  // Leaves the folder on disk, for a picture or a file a person should look at.
  void Keep() { keep_ = true; }

 private:
  // "Suite.Test", with the '/' of parameterized names made harmless.
  static std::string TestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return "test";
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }

  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace test_temp
