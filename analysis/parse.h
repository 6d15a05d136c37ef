#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/checker.h"
#include "analysis/lexer.h"

namespace analysis {

// Initialises the analysis at program start: the checker's initial state, then the keyword table.
void init_analysis();

// What one scan step yields: the new data and state, or nothing when the scan ends.
using step_result = std::optional<scan_step>;

// Reads one token with `lexer` from `buf` and applies the transition of `state` to it. Ends the scan
// (returns nothing) at end of file and on any exception of the lexer, the reader or the checker.
step_result next(const std::function<token_kind(lexbuf&)>& lexer, lexbuf& buf, const scan_state& state);

// Runs `step` from `state` until the scan ends; returns the data of the last successful step, or `data`
// when the first step ends the scan.
scan_data last_state(scan_data data, const std::function<step_result(const scan_state&)>& step, scan_state state);

// Scans the Ada source file `file_name` once, writes the actors line on standard output when there
// are actors, and returns the names met after "with", cut at their first ".", most recent first.
// Throws catalogue::failure with Sys_error("<file_name>: <error text>") when the file cannot be opened.
std::vector<std::string> find_acteurs(const std::string& file_name);

// As above, reading the file in chunks of `chunk_size` bytes.
std::vector<std::string> find_acteurs(const std::string& file_name, std::size_t chunk_size);

}  // namespace analysis
