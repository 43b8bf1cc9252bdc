// Text between the terminal and the library: the library speaks code page 936, the terminal
// speaks the encoding of the user's locale (UTF-8 on any current system).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace travik::tool {

// The terminal's encoding as iconv names it. A plain "C" locale reports ASCII; since ASCII
// text is the same in UTF-8, and a terminal that shows Chinese text is a UTF-8 one, that case
// is taken as UTF-8.
const std::string& TerminalEncoding();

// A terminal text in code page 936, or nothing when a character has no 936 form.
std::optional<std::string> ToCp936(std::string_view terminalText);

// A 936 text for the terminal. Bytes that are not 936 text, or characters the terminal cannot
// show, appear as \xNN escapes, so that nothing is dropped without a trace.
std::string FromCp936(std::string_view text936);

}  // namespace travik::tool
