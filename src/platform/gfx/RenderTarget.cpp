#include "platform/gfx/RenderTarget.h"

#include "platform/gfx/Device.h"

namespace gfx {

RenderTarget::~RenderTarget() {
  if (device_ != nullptr) device_->Forget(*this);
}

}  // namespace gfx
