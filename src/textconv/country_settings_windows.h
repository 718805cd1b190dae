// Country settings on Windows: the user's regional settings, whose date and
// time pictures ("dd.MM.yyyy", "HH:mm:ss") are read by the same rules as a
// C library's strftime formats.
#pragma once

#include <string>
#include <string_view>

// The strftime format that a Windows date or time picture stands for, for
// the parts the settings look at: "dd.MM.yyyy" -> "%d.%m.%Y", "h:mm:ss tt"
// -> "%I:%M:%S %p", "HH'h'mm" -> "%Hh%M". Day and month names become %a and
// %b; quoted text is literal; a '%' in the picture is dropped.
std::string StrftimeFromWindowsPicture(std::string_view picture);
