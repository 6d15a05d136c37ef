#pragma once

namespace driver {

// Gives up for good the group orvik is set-group-ID to, the one that alone may write to a packaged
// install's usage log and incident file: the real, effective and saved group IDs all become the real
// one, and the supplementary groups are left as they are. Nothing to do when orvik is not
// set-group-ID. Throws base::failure when the group cannot be given up, or is still held after: a
// compiler run with it could write to the log.
void give_up_log_group();

// Puts back, once the group is given up, the variables of the student's environment that the C
// library takes out of a set-group-ID program's (TMPDIR, LD_LIBRARY_PATH, NLSPATH and others),
// from the environment the program was started with: the compiler and make then see the student's
// whole environment, as they do without the group. Nothing to do when no variable is missing.
void restore_environment();

}  // namespace driver
