#include "layers/Layer.h"

#include "layers/LayerUi.h"

std::string Layer::GetDisplayName() const { return "(No name)"; }

void Layer::Edit(Layer* parent) { GetLayerUi().OpenEditor(*this, parent); }

void Layer::ShowEditor() { GetLayerUi().ShowEditor(*this); }

void Layer::PrepareSampling() {
  if (child1) child1->PrepareSampling();
  if (child2) child2->PrepareSampling();
}

void Layer::SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const {
  for (int i = 0; i < count; ++i) out[i] = Sample(x[i], y[i]);
}
