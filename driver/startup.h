#pragma once

namespace driver {

// orvik's whole run: settings, run context, working-directory line, then one build mode. Returns the exit status.
int run();

}  // namespace driver
