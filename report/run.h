#pragma once

namespace report {

// The whole of orvik-report: reads the command line, streams the logs once, writes the outputs;
// returns the exit status (0, or 2 on a usage error, an unreadable log or an unwritable output).
int run(int argc, char** argv);

}  // namespace report
