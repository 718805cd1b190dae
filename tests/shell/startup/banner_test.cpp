// The banner on the scripted console: its four lines at the cursor.
#include "shell/startup/banner.h"

#include <gtest/gtest.h>

#include "shell/console/console.h"
#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "support/fake_clock.h"
#include "support/scripted_console.h"

namespace {

TEST(Banner, PrintsFourLinesAtTheCursor) {
  ScriptedConsole screen;
  HostFileSystem host;
  Files files(host, DriveMap::FromVariables({}));
  FakeClock clock;
  CountrySettings country;
  Program program{.console = screen.console(), .files = files, .clock = clock,
                  .country = country, .AstorbDir = "", .ElmDir = ""};
  // Moves the cursor to row 2 first, so a banner that started at the top of the screen would fail
  // the text comparison.
  screen.console().PrintLine("above");
  Banner(program);
  EXPECT_EQ(screen.ScreenText(),
            "above\nVantrel Version 3d\n\n"
            "Asteroid elements for planetarium programs - Vantrel project, December 2026");
  // With "above" on row 1, the banner takes rows 2 to 5: version, blank, description, blank. The
  // last blank row is absent from the expected text, so the cursor position is what proves it.
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

}  // namespace
