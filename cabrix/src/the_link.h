// The one link of the process, owned by the exports.
#pragma once

namespace cabrix {

struct Link;

Link& TheLink();

}  // namespace cabrix
