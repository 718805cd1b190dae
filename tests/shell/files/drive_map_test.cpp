#include "shell/files/drive_map.h"

#include <gtest/gtest.h>

#include <string>

TEST(DriveMap, FromVariables) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> variables;
    char letter;
    const char* root;  // "" = no such drive
  } rows[] = {
      {"C defaults to HOME", {{"HOME", "/home/me"}}, 'C', "/home/me"},
      {"lower-case letter asks the same", {{"HOME", "/home/me"}}, 'c', "/home/me"},
      {"variable wins over HOME",
       {{"HOME", "/home/me"}, {"VANTREL_DRIVE_C", "/srv/c"}}, 'C', "/srv/c"},
      {"set but empty C", {{"HOME", "/home/me"}, {"VANTREL_DRIVE_C", ""}}, 'C', ""},
      {"no HOME, no C", {}, 'C', ""},
      {"empty HOME, no C", {{"HOME", ""}}, 'C', ""},
      {"D only when set", {{"HOME", "/home/me"}}, 'D', ""},
      {"D set", {{"VANTREL_DRIVE_D", "/mnt/d"}}, 'D', "/mnt/d"},
      {"trailing slashes go", {{"VANTREL_DRIVE_E", "/mnt/e//"}}, 'E', "/mnt/e"},
      {"the host root stays", {{"VANTREL_DRIVE_Z", "/"}}, 'Z', "/"},
      {"relative stays relative", {{"VANTREL_DRIVE_R", "data/r"}}, 'R', "data/r"},
      {"lower-case variable is not a drive", {{"VANTREL_DRIVE_d", "/mnt/d"}}, 'D', ""},
      {"A is a drive like any other", {{"VANTREL_DRIVE_A", "/media/floppy"}}, 'A', "/media/floppy"},
      {"not a letter", {{"VANTREL_DRIVE_C", "/c"}}, '1', ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DriveMap map = DriveMap::FromVariables(row.variables);
    EXPECT_EQ(map.Root(row.letter), row.root);
    EXPECT_EQ(map.HasDrive(row.letter), *row.root != '\0');
  }
}

TEST(DriveMap, FromEnvironmentReadsOnlyItsVariables) {
  char home[] = "HOME=/home/me";
  char d[] = "VANTREL_DRIVE_D=/mnt/d";
  char e[] = "VANTREL_DRIVE_E=";
  char other[] = "VANTREL_DRIVEX=/nowhere";
  char no_equals[] = "VANTREL_DRIVE_F";
  char* envp[] = {home, d, e, other, no_equals, nullptr};
  DriveMap map = DriveMap::FromEnvironment(envp);
  EXPECT_EQ(map.Root('C'), "/home/me");
  EXPECT_EQ(map.Root('D'), "/mnt/d");
  EXPECT_FALSE(map.HasDrive('E'));
  EXPECT_FALSE(map.HasDrive('F'));
  EXPECT_FALSE(map.HasDrive('X'));

  EXPECT_FALSE(DriveMap::FromEnvironment(nullptr).HasDrive('C'));
}
