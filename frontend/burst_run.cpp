// The make call: one engine run over the collected frames, in a pool of its
// own, and the result written as a JPEG file.
#include <sys/time.h>

#include <cstdint>

#include "frontend/frame_geometry.h"
#include "frontend/intake.h"
#include "frontend/java_env.h"
#include "frontend/log.h"
#include "frontend/lupex.h"
#include "frontend/lupex_jni.h"
#include "frontend/zoom_crop.h"

namespace lupex::frontend {
namespace {

// The engine's pool: every buffer of one run comes from this one block.
constexpr int32_t kPoolBytes = 0x5000000;

// Replaces the mode that OTV_GetDefaultParam fills in; apart from the crop, the other defaults
// reach the engine as they are.
constexpr int32_t kBurstMode = 1;

}  // namespace
}  // namespace lupex::frontend

using namespace lupex::frontend;

// Failures are only logged or end in a silent return, so the caller learns nothing from it. The
// frames are borrowed: the cleanup at the end releases the output image, the pool and the engine,
// not the input buffers.
void doLupex(OSVLOFFSCREEN* frames, int32_t count, const char* outputPath, float zoom) {
    OTV_VERSION version{};
    OTV_GetVersion(&version);
    LUPEX_LOG("Lupex Version = %s ; BuildDate = %s ;\nCopyRight = %s", version.version,
              version.date, version.notice);
    LUPEX_LOG("doLupex: count=%d, output=%s, fScale=%f", count, outputPath ? outputPath : "",
              double(zoom));
    // frames[0] is read next, so an empty table has to stop here.
    if (!frames || count < 1 || count > LUPEX_MAX_FRAMES) return;

    // The first frame's size fixes the output size and the crop.
    const int32_t width = frames[0].width, height = frames[0].height;
    SemiPlanarLayout layout;
    if (!LayoutOutputImage(width, height, &layout)) return;
    OSVLOFFSCREEN output{};
    // DescribeRawFrame records an accepted raw frame's format here; the initial NV21 matches the
    // decoded JPEG frames.
    output.format = mImageFormat == LUPEX_RAW_NV21 ? OSVL_PAF_NV21 : OSVL_PAF_NV12;
    output.width = width;
    output.height = height;
    output.pitch[0] = output.pitch[1] = layout.pitch;
    output.plane[0] = static_cast<uint8_t*>(MMemAlloc(nullptr, layout.bytes));
    if (!output.plane[0]) return;
    // The chroma follows the padded luma rows: 1922 x 1080 has pitch 1924, so it starts at byte
    // 2077920.
    output.plane[1] = output.plane[0] + int64_t(height) * layout.pitch;
    // The address is printed as the low 32 bits of an integer.
    LUPEX_LOG("DstImg: %d %d %d %d", width, height, layout.pitch,
              int32_t(reinterpret_cast<intptr_t>(output.plane[1])));

    // From here on a failure falls through to the cleanup at the end instead of returning.
    void* block = MMemAlloc(nullptr, kPoolBytes);
    MMemHandle pool = nullptr;
    OTV_ENGINE* engine = nullptr;
    if (!block) {
        LUPEX_LOG("error : MMemAlloc fail");
    } else if (!(pool = MMemMgrCreate(block, kPoolBytes))) {
        LUPEX_LOG("error : MMemMgrCreate fail");
    } else {
        LUPEX_LOG("OTV_Init \n");
        MStatus status = OTV_Init(pool, &engine);
        if (status != MOK) {
            LUPEX_LOG("error : OTV_Init fail %d", status);
        } else {
            OTV_PARAM param{};
            status = OTV_GetDefaultParam(&param);
            LUPEX_LOG("OTV_GetDefaultParam %d %d %d %d", status, param.level, param.mode,
                      param.reference);
            param.mode = kBurstMode;
            if (!ZoomCrop(width, height, zoom, &param.crop)) {
                // A zoom that is not positive and finite has no crop: refused
                // as the engine refuses a zoom below 1.
                status = MERR_INVALID_PARAM;
            } else {
                // The list holds pointers into the caller's array, so the frames must stay in
                // place until the engine call returns.
                OTV_FRAMELIST list{};
                list.count = count;
                for (int32_t i = 0; i < count; ++i) list.frame[i] = &frames[i];
                gettimeofday(&start, nullptr);
                status = OTV_Enhancement(engine, &list, &output, &param, nullptr, nullptr);
                gettimeofday(&lupexEngineEnd, nullptr);
                // The microsecond difference may be negative and then corrects the seconds: 10.9 s
                // to 12.1 s gives 2000000 - 800000 = 1200000.
                timeuse = int32_t((int64_t(lupexEngineEnd.tv_sec) - start.tv_sec) * 1000000 +
                                  (int64_t(lupexEngineEnd.tv_usec) - start.tv_usec));
                LUPEX_LOG("Lupex OTV_Enhancement: (%d us)", timeuse);
            }
            if (status != MOK)
                LUPEX_LOG("error : OTV_Enhancement fail %d", status);
            else
                YUVToJpeg(outputPath, &output.plane[0], width, height);
        }
    }

    // The engine was made in the pool and the pool lies in the block, so they are released from
    // the inside out.
    if (engine) OTV_Uninit(&engine);
    if (pool) MMemMgrDestroy(pool);
    MMemFree(nullptr, block);
    MMemFree(nullptr, output.plane[0]);
}

// Without a path it returns before touching the table, so the collected frames stay there.
void Java_com_kelto_camera_shotdeck_FeatureLupex_makeLupex(JNIEnv* env, jclass, jstring outputPath,
                                                           jfloat zoom) {
    LUPEX_LOG("=== makeLupex ===");
    JavaString path(env, outputPath);
    if (!path.chars()) return;
    LUPEX_LOG("output name: %s", path.chars());
    if (gJpegCount > 0) doLupex(gOffscreens, gJpegCount, path.chars(), zoom);
    // doLupex has finished with the frames by now, whether it succeeded or not, so their buffers
    // can go.
    EmptyFrameTable();
    path.Release();
}
