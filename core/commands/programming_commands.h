// What the rest of the console needs to know about the programming
// commands beyond their pages.
#pragma once

#include <cstddef>

namespace talpex {

// Where the technician password sits in an ESC.34 command text, counted in
// bytes from the ESC at offset 0, with or without the QX line. The fields
// before it are held to their widths by their typing limits, so the place
// is fixed.
struct TextSpan {
  std::size_t offset;
  std::size_t width;
};
TextSpan TechnicianPasswordSpan(bool qxLine);

}  // namespace talpex
