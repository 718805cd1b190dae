// The state file's text: what is written reads back the same; what this
// version cannot read (a damaged line, a converted folder of the older
// form) is left out, never an error.
#include "download/update_state.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateStateTest, RoundTrip) {
  UpdateState state;
  state.url = "https://a.org/astorb.dat.gz";
  state.etag = "\"5f-12\"";
  state.last_modified = "Wed, 30 Dec 2026 04:00:00 GMT";
  state.length = 117000000;
  state.converted = {
      {{{2049, 131, true}, 1767225600123456789}, {}, "/home/me/elm"},
      {{{2050, 7, true}, -5}, {true, 12.5, true, ','}, "/srv/my elm\\x"},
  };
  state.part_url = state.url;
  state.part_etag = "\"60-13\"";
  EXPECT_EQ(ParseState(StateText(state)), state);
  EXPECT_EQ(ParseState("garbage\nlength x\n").length, -1);
  EXPECT_EQ(ParseState(""), UpdateState{});
}

TEST(UpdateStateTest, AnOlderStateStillLoads) {
  const UpdateState state = ParseState(
      "url https://a.org/astorb.dat.gz\netag \"e1\"\nlast-modified Wed, 30 Dec 2026 04:00:00 GMT\n"
      "length 4242\nconverted /home/me/elm\t\nconverted /srv/elm\t numbered-only prune\n"
      "part-url \npart-etag \npart-last-modified \n");
  EXPECT_EQ(state.url, "https://a.org/astorb.dat.gz");
  EXPECT_EQ(state.etag, "\"e1\"");
  EXPECT_EQ(state.length, 4242);
  EXPECT_TRUE(state.converted.empty());
}

}  // namespace
