// The window's one way into the conversion engine. The real starter runs
// AnimTool; tests put a fake in its place and drive the listener themselves.
#pragma once

#include <memory>

#include "common/common_arg.h"
#include "engine/convert_listener.h"

namespace zov::ui {

class EngineStarter {
 public:
  virtual ~EngineStarter() = default;
  // Conversion thread. Starts one conversion of the record; the listener is
  // told its end, on the converter road and after a failed preparation before
  // this returns. An exception of the preparation reaches the caller.
  virtual void start(std::shared_ptr<CommonArg> arg, std::shared_ptr<ConvertListener> listener) = 0;
  // Blocks until every conversion started so far has ended.
  virtual void waitAll() = 0;
};

// Runs AnimTool with a fresh frame packer and mask packer per conversion.
std::shared_ptr<EngineStarter> makeAnimToolStarter();

}  // namespace zov::ui
