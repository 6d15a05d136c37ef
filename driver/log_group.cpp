#include "driver/log_group.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"

namespace driver {

void give_up_log_group() {
  gid_t real = 0, effective = 0, saved = 0;
  if (::getresgid(&real, &effective, &saved) != 0)
    throw base::failure(std::string("cannot read the group IDs: ") + std::strerror(errno));
  if (effective == real && saved == real) return;
  // All three, or a student's program could get the group back through the one left.
  if (::setresgid(real, real, real) != 0)
    throw base::failure(std::string("cannot give up the log's group: ") + std::strerror(errno));
  if (::getresgid(&real, &effective, &saved) != 0 || effective != real || saved != real)
    throw base::failure("the log's group is still held");
}

}  // namespace driver
