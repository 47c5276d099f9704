// The neural-net quantiser: a self-organising map of 256 neurons trained on
// pixels sampled over the whole image, in integer arithmetic.
//
// Constants (channels carry 4 fraction bits):
//   frequencies start at 65536 / 256 = 256; each sample every neuron's
//   frequency loses frequency >> 10 and its bias gains that amount << 10;
//   the nearest neuron gains 64 (65536 >> 10) and its bias loses 65536.
//   The winner is the neuron whose distance minus bias >> 12 is least.
//   alpha starts at 1024 and the radius at 32 << 6; after every hundredth of
//   the samples alpha loses alpha / 30 and the radius radius / 30; the
//   neighbours' pull is alpha x ((rad^2 - k^2) x 256 / rad^2) / 2^18.
//   Samples step through the image by 3 x a prime (499, 491, 487 or 503)
//   that does not divide its length, so every position is reached.
//
// The competition over the 256 neurons runs four at a time on SSE4.2
// (neural_net_sse42.cpp); a scalar twin gives the same winner and the same
// updates.
#include <climits>
#include <cstring>

#include "gif/quant/neural_net.h"
#include "gif/quant/quant_internal.h"
#include "platform/cpu_features.h"

namespace lupex::quant {
namespace {

constexpr int32_t kInitialAlpha = 1024;
constexpr int32_t kAlphaDecay = 30;
constexpr int32_t kRadiusDecay = 30;
constexpr int32_t kRadiusShift = 6;
constexpr int32_t kInitialRadius = 32 << kRadiusShift;
constexpr int32_t kRadiusBias = 256;
constexpr int32_t kNeighbourShift = 18;  // alpha x radius bias
constexpr int32_t kCycles = 100;

int32_t Step(int64_t length) {
    if (length % 499) return 3 * 499;
    if (length % 491) return 3 * 491;
    if (length % 487) return 3 * 487;
    return 3 * 503;
}

void SetRadiusPower(int32_t* power, int32_t alpha, int32_t rad) {
    for (int32_t k = 0; k < rad; ++k)
        power[k] = alpha * (((rad * rad - k * k) * kRadiusBias) / (rad * rad));
}

// Moves neuron k towards the sample by a / 2^18.
void Pull(NeuralNetState* s, int32_t k, int32_t a, int32_t x0, int32_t x1, int32_t x2) {
    s->c0[k] -= (a * (s->c0[k] - x0)) / (1 << kNeighbourShift);
    s->c1[k] -= (a * (s->c1[k] - x1)) / (1 << kNeighbourShift);
    s->c2[k] -= (a * (s->c2[k] - x2)) / (1 << kNeighbourShift);
}

}  // namespace

int32_t ContestScalar(NeuralNetState* s, int32_t x0, int32_t x1, int32_t x2) {
    int32_t bestDistance = INT32_MAX, bestBiased = INT32_MAX;
    int32_t best = -1, bestBiasedIndex = -1;
    for (int32_t i = 0; i < kNeurons; ++i) {
        int32_t d = s->c0[i] - x0;
        int32_t dist = d < 0 ? -d : d;
        d = s->c1[i] - x1;
        dist += d < 0 ? -d : d;
        d = s->c2[i] - x2;
        dist += d < 0 ? -d : d;
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
        const int32_t biased = dist - (s->bias[i] >> 12);
        if (biased < bestBiased) {
            bestBiased = biased;
            bestBiasedIndex = i;
        }
        const int32_t beta = s->freq[i] >> 10;
        s->freq[i] -= beta;
        s->bias[i] += beta << 10;
    }
    s->freq[best] += 64;
    s->bias[best] -= 65536;
    return bestBiasedIndex;
}

void TrainNetwork(const Image& image, NeuralNetState* s, ContestFn contest) {
    for (int32_t i = 0; i < kNeurons; ++i) {
        s->c0[i] = s->c1[i] = s->c2[i] = i * 16;
        s->freq[i] = 65536 / kNeurons;
        s->bias[i] = 0;
    }
    const int64_t length = int64_t(image.height) * image.stride;
    // Bytes past the last pixel of the last row read as 0.
    const int64_t readable = int64_t(image.height - 1) * image.stride + 3 * int64_t(image.width);
    auto byteAt = [&](int64_t o) -> int32_t { return o < readable ? image.pixels[o] : 0; };
    const int64_t samples = length / 3;
    int64_t delta = samples / kCycles;
    if (delta == 0) delta = 1;
    int32_t alpha = kInitialAlpha, radius = kInitialRadius;
    int32_t rad = radius >> kRadiusShift;
    int32_t power[32];
    SetRadiusPower(power, alpha, rad);
    const int32_t step = Step(length);
    int64_t pos = 0;
    for (int64_t n = 1; n <= samples; ++n) {
        const int32_t x0 = byteAt(pos) << 4, x1 = byteAt(pos + 1) << 4, x2 = byteAt(pos + 2) << 4;
        const int32_t j = contest(s, x0, x1, x2);
        s->c0[j] -= (alpha * (s->c0[j] - x0)) / kInitialAlpha;
        s->c1[j] -= (alpha * (s->c1[j] - x1)) / kInitialAlpha;
        s->c2[j] -= (alpha * (s->c2[j] - x2)) / kInitialAlpha;
        if (rad) {
            const int32_t lo = j - rad < -1 ? -1 : j - rad;
            const int32_t hi = j + rad > kNeurons ? kNeurons : j + rad;
            for (int32_t up = j + 1, down = j - 1, m = 1; up < hi || down > lo; ++up, --down, ++m) {
                if (up < hi) Pull(s, up, power[m], x0, x1, x2);
                if (down > lo) Pull(s, down, power[m], x0, x1, x2);
            }
        }
        pos += step;
        // A stride-sized step can pass a tiny image more than once.
        if (pos >= length) pos %= length;
        if (n % delta == 0) {
            alpha -= alpha / kAlphaDecay;
            radius -= radius / kRadiusDecay;
            rad = radius >> kRadiusShift;
            if (rad <= 1) rad = 0;
            SetRadiusPower(power, alpha, rad);
        }
    }
}

void NeuralNet(const Image& image, uint8_t* palette, uint8_t* table) {
    NeuralNetState s;
    TrainNetwork(image, &s, platform::PickForLevel<ContestFn>(ContestScalar, ContestSse, nullptr));
    OMQuantNetwork net;
    for (int32_t i = 0; i < kNeurons; ++i) {
        net.neuron[i][0] = s.c0[i];
        net.neuron[i][1] = s.c1[i];
        net.neuron[i][2] = s.c2[i];
        net.neuron[i][3] = 0;
    }
    unbiasnet(&net, palette);
    GetQkTabFromPalette(palette, kNeurons, table);
}

}  // namespace lupex::quant

using namespace lupex::quant;

int32_t neu_GetPalette(const uint8_t* pixels, uint8_t* palette, uint8_t* quickTable, int32_t width,
                       int32_t height) {
    if (!pixels || !palette || !quickTable || width <= 0 || height <= 0) return 0;
    NeuralNet(Image{pixels, PackedStride(width), width, height}, palette, quickTable);
    return 1;
}

void unbiasnet(OMQuantNetwork* network, uint8_t* palette) {
    if (!network) return;
    for (int32_t i = 0; i < kNeurons; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            int32_t v = (network->neuron[i][k] + 8) >> 4;
            if (v > 255) v = 255;
            network->neuron[i][k] = v;
            if (palette) palette[4 * i + k] = uint8_t(v < 0 ? 0 : v);
        }
        network->neuron[i][3] = i;
    }
}

int32_t IndexSearch(const OMQuantNetwork* network, int32_t c0, int32_t c1, int32_t c2) {
    if (!network || c1 < 0 || c1 > 255) return -1;
    const int32_t(*n)[4] = network->neuron;
    int32_t bestDistance = 1000, best = -1;
    int32_t up = network->index[c1], down = up - 1;
    if (up < 0 || up > kNeurons) return -1;
    auto absolute = [](int32_t v) { return v < 0 ? -v : v; };
    // One step outward: *at moves on, or stops (to `end`) once channel 1
    // alone is as far as the best so far.
    auto visit = [&](int32_t* at, int32_t step, int32_t end) {
        const int32_t* p = n[*at];
        int32_t dist = step > 0 ? p[1] - c1 : c1 - p[1];
        if (dist >= bestDistance) {
            *at = end;
            return;
        }
        *at += step;
        dist = absolute(dist) + absolute(p[0] - c0);
        if (dist >= bestDistance) return;
        dist += absolute(p[2] - c2);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = p[3];
        }
    };
    while (up < kNeurons || down >= 0) {
        if (up < kNeurons) visit(&up, 1, kNeurons);
        if (down >= 0) visit(&down, -1, -1);
    }
    return best;
}
