// The update's lock on a real folder: one holder at a time (a second lock
// of the same file, as another process would take it, is refused with the
// holder's number), whatever the file held before; the name removed when
// the lock is let go; a folder at the name refused and left alone; a file
// with another hard link never written into.
#include "download/update_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_drive.h"

namespace {

TEST(UpdateLockTest, OneHolderAtATime) {
  ScopedTempDir dir;
  const std::string path = dir.HostPath("update.lock");
  UpdateLock first, second;
  ASSERT_EQ(first.TryTake(path, 4242).result, LockTry::Result::kTaken);
  const LockTry busy = second.TryTake(path, 77);
  EXPECT_EQ(busy.result, LockTry::Result::kBusy);
  EXPECT_EQ(busy.holder, 4242);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_FALSE(dir.Exists("update.lock"));
  EXPECT_EQ(second.TryTake(path, 77).result, LockTry::Result::kTaken);
  EXPECT_EQ(first.TryTake(path, 4242).holder, 77);
}

// What a killed run or a power cut leaves never decides.
TEST(UpdateLockTest, WhatTheFileHeldDoesNotMatter) {
  ScopedTempDir dir;
  const std::string path = dir.HostPath("update.lock");
  for (const char* left : {"", "garbage\n", "1\n", "999999999\n", "12"}) {
    SCOPED_TRACE(left);
    dir.WriteFile("update.lock", left);
    UpdateLock lock;
    EXPECT_EQ(lock.TryTake(path, 4242).result, LockTry::Result::kTaken);
  }
}

TEST(UpdateLockTest, AFolderIsRefusedAndLeftAlone) {
  ScopedTempDir dir;
  dir.WriteFile("update.lock/note", "mine");
  UpdateLock lock;
  const LockTry attempt = lock.TryTake(dir.HostPath("update.lock"), 4242);
  EXPECT_EQ(attempt.result, LockTry::Result::kNotALock);
  EXPECT_EQ(attempt.what, NotALock::kFolder);
  EXPECT_EQ(dir.ReadFile("update.lock/note"), "mine");
}

TEST(UpdateLockTest, AnotherHardLinkKeepsItsBytes) {
  ScopedTempDir dir;
  dir.WriteFile("other", "someone's file");
  std::error_code error;
  std::filesystem::create_hard_link(dir.HostPath("other"), dir.HostPath("update.lock"), error);
  if (error) GTEST_SKIP() << "no hard link here: " << error.message();
  UpdateLock lock;
  EXPECT_EQ(lock.TryTake(dir.HostPath("update.lock"), 4242).result, LockTry::Result::kTaken);
  EXPECT_EQ(dir.ReadFile("other"), "someone's file");
  lock.Release();
  EXPECT_EQ(dir.ReadFile("other"), "someone's file");
  EXPECT_FALSE(dir.Exists("update.lock"));
}

TEST(UpdateLockTest, HolderNumbers) {
  struct Row {
    const char* text;
    ProcessNumber number;
  };
  const Row rows[] = {{"4242\n", 4242}, {"4242\r\n", 4242}, {"4242", 4242}, {"", 0},
                      {"12x\n", 0},     {"-1\n", 0},        {"text\n", 0},  {"9999999999999999999999\n", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LockHolderNumber(row.text), row.number);
  }
}

}  // namespace
