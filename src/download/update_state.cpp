// The state file's text form.
#include "download/update_state.h"

#include "textconv/whole_number.h"

namespace {

// The views point into `text`, which must outlive them. A final line feed adds no empty line:
// "a\nb\n" gives "a" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string StateText(const UpdateState& state) {
  std::string text = "url " + state.url + "\netag " + state.etag + "\nlast-modified " +
                     state.last_modified + "\nlength " + std::to_string(state.length) + "\n";
  // The name repeats, one line per record; ParseState appends these, while for the other names the
  // last line wins.
  for (const ConvertedFolder& record : state.converted) {
    text += "converted " + ConvertedFolderText(record) + "\n";
  }
  text += "part-url " + state.part_url + "\npart-etag " + state.part_etag +
          "\npart-last-modified " + state.part_last_modified + "\n";
  return text;
}

UpdateState ParseState(std::string_view text) {
  UpdateState state;
  for (const std::string_view line : Lines(text)) {
    // Splits at the first space only, so a value may hold spaces itself; "etag " with nothing
    // after it reads as an empty value.
    const auto space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, space);
    const std::string value(line.substr(space + 1));
    if (name == "url") state.url = value;
    if (name == "etag") state.etag = value;
    if (name == "last-modified") state.last_modified = value;
    if (name == "length") {
      state.length = WholeNumber<std::int64_t>(value).value_or(-1);
    }
    if (name == "converted") {
      // A record that cannot be parsed is dropped alone; the others are kept.
      if (std::optional<ConvertedFolder> record = ParseConvertedFolder(value)) {
        state.converted.push_back(std::move(*record));
      }
    }
    if (name == "part-url") state.part_url = value;
    if (name == "part-etag") state.part_etag = value;
    if (name == "part-last-modified") state.part_last_modified = value;
  }
  return state;
}
