#include "layers/Layer.h"

#include "layers/LayerUi.h"

std::string Layer::GetDisplayName() const { return "(No name)"; }

void Layer::Edit(Layer* parent) { GetLayerUi().OpenEditor(*this, parent); }

void Layer::ShowEditor() { GetLayerUi().ShowEditor(*this); }

void Layer::PrepareSampling() {
  if (child1) child1->PrepareSampling();
  if (child2) child2->PrepareSampling();
}
