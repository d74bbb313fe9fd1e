#pragma once
// Error texts on their way to a client: they must not show where the program
// keeps its files.

#include <string>
#include <string_view>

namespace http {

// `text` with each absolute file path (a word that starts with "/" and holds
// at least two of them) shortened: inside the working folder to the path
// relative to it ("xml/0001/x.xml"), elsewhere to its last name ("x.pfx").
// Addresses ("https://host/a/b") and other text stay as they are.
std::string hide_server_paths(std::string_view text);
// The same with the working folder given (tests).
std::string hide_server_paths(std::string_view text, std::string_view working_folder);

} // namespace http
