#pragma once

#include <cstddef>
#include <string>

#include "analysis/checker.h"
#include "analysis/lexer.h"
#include "analysis/name_list.h"

namespace analysis {

// The scan loop: gives every token of `buf` to a checker that starts in its initial state, until
// the end of the input or the first token that ends the scan (Parse_error, Abort, a failure of
// reading), and returns the data of the last token that went through. A structural fault found
// with `checks_enabled` is not caught: the structural_fault goes to the caller.
scan_data scan_tokens(lexbuf& buf, bool checks_enabled);

// Scans the Ada source file `file_name` once, reading it in chunks of `chunk_size` bytes, writes
// the actors line on standard output when there are actors, and returns the names met after
// "with", cut at their first ".", most recent first. Throws base::failure with
// Sys_error("<file_name>: <error text>") when the file cannot be opened, and the structural_fault
// of the program when `checks_enabled` (before writing anything).
name_list find_actors(const std::string& file_name, bool checks_enabled, std::size_t chunk_size = k_default_chunk_size);

}  // namespace analysis
