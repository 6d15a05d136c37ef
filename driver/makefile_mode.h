#pragma once

namespace driver {

// Builds with "make -f Makefile.2velda" in the current directory; returns make's status (99 when it cannot run).
int makefile_build();

}  // namespace driver
