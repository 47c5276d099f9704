// The neural-net quantiser's training, with its competition step exposed so
// that the vector form can be checked against the scalar one.
#pragma once

#include <cstdint>

#include "gif/quant/quant_internal.h"

namespace lupex::quant {

constexpr int32_t kNeurons = 256;

// The net during training: channels in the pixels' byte order, scaled by 16.
struct NeuralNetState {
    alignas(16) int32_t c0[kNeurons];
    alignas(16) int32_t c1[kNeurons];
    alignas(16) int32_t c2[kNeurons];
    alignas(16) int32_t bias[kNeurons];
    alignas(16) int32_t freq[kNeurons];
};

// One competition: updates every neuron's frequency and bias, rewards the
// nearest neuron and returns the winner (the least distance minus bias).
using ContestFn = int32_t (*)(NeuralNetState* s, int32_t x0, int32_t x1, int32_t x2);
int32_t ContestScalar(NeuralNetState* s, int32_t x0, int32_t x1, int32_t x2);
int32_t ContestSse(NeuralNetState* s, int32_t x0, int32_t x1, int32_t x2);  // neural_net_sse42.cpp

// Trains the net on the image from its starting state.
void TrainNetwork(const Image& image, NeuralNetState* s, ContestFn contest);

}  // namespace lupex::quant
