#pragma once

namespace driver {

// Gives up for good the group orvik is set-group-ID to, the one that alone may write to a packaged
// install's usage log and incident file: the real, effective and saved group IDs all become the real
// one, and the supplementary groups are left as they are. Nothing to do when orvik is not
// set-group-ID. Throws base::failure when the group cannot be given up, or is still held after: a
// compiler run with it could write to the log.
void give_up_log_group();

}  // namespace driver
