#pragma once

#include <cstdint>
#include <memory>

#include "layers/LayerKinds.h"

// The two colours most layer tests mix, and a child of one plain colour.
inline constexpr std::uint32_t kBlack = 0xFF000000u;
inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

inline std::unique_ptr<Layer> Plain(std::uint32_t color) {
  auto layer = std::make_unique<PlainColorLayer>();
  layer->color = color;
  return layer;
}
