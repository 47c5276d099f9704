// A component manager with the JPEG decoder and encoder components
// registered, destroyed with the object: what the image-library benchmarks
// decode and encode through.
#pragma once

#include "imaging/codec.h"
#include "jpeg/decoder_component.h"
#include "jpeg/encoder_component.h"

namespace lupex::bench {

struct JpegManager {
    OMCM_CMgr* manager = nullptr;
    JpegManager() {
        OMCM_Create(nullptr, &manager);
        OMCM_RegisterEx(manager, MD_COMPONENT_ID_JPEG_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_JPEG,
                        OMCM_PRIORITY_DEFAULT, MDecoder_OJL2Create);
        OMCM_RegisterEx(manager, MD_COMPONENT_ID_JPEG_ENCODER, OMCM_ROLE_ENCODER, OMCM_CODEC_JPEG,
                        OMCM_PRIORITY_DEFAULT, MEncoder_OJL2Create);
    }
    ~JpegManager() { OMCM_Destroy(manager); }
    JpegManager(const JpegManager&) = delete;
    JpegManager& operator=(const JpegManager&) = delete;
};

}  // namespace lupex::bench
