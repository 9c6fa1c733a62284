// The desktop opener of the program: a local file goes to the program the
// user's desktop associates with its type. Nothing is waited for.
#pragma once

#include "platform/DesktopOpener.h"

namespace gui {

class QtDesktopOpener final : public qv::DesktopOpener {
 public:
  bool Open(const std::string& path) override;
};

}  // namespace gui
