/* Both GIF codec components, for callers that register the pair: the
   decoder (gif/decoder_component.h) and the encoder
   (gif/encoder_component.h). C-compatible. */
#ifndef LUPEX_GIF_GIF_COMPONENTS_H
#define LUPEX_GIF_GIF_COMPONENTS_H

#include "gif/decoder_component.h"
#include "gif/encoder_component.h"

#endif
