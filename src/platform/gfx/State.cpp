#include "platform/gfx/State.h"

namespace gfx {

StageState DefaultStageState(int stage) {
  StageState state;
  if (stage > 0) {
    state.colorOp = TextureOp::Disable;
    state.alphaOp = TextureOp::Disable;
  }
  state.texCoordIndex = stage;
  return state;
}

}  // namespace gfx
