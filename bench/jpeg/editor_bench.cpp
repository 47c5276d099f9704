// The lossless editor component against TurboJPEG's tjTransform on the
// 4000 x 3000 4:2:0 quality-90 photo mosaic in memory, one thread each: the
// blocks of the whole image read, turned and written through the editor's
// slots, against tjTransform with edge trimming (and no markers copied),
// called in turn, fastest of 9 each. Codes 3 (90 degrees), 4 (180 degrees),
// 1 (mirror) and a centre crop on MCU boundaries. Prints our/peer ratios.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include "common/mosaic.h"
#include "common/ratio.h"
#include "jpeg/editor_component.h"

namespace {

constexpr int kWidth = lupex::bench::kMosaicWidth, kHeight = lupex::bench::kMosaicHeight;
// The centre 2000 x 1504 on 16-pixel MCU boundaries.
constexpr MIntRect kCentre = {992, 736, 2992, 2240};

struct Job {
    const char* what;
    int32_t code;
    bool crop;
    int tjOp;
};
const Job kJobs[] = {
    {"rotate 90", 3, false, TJXOP_ROT90},
    {"rotate 180", 4, false, TJXOP_ROT180},
    {"mirror left-right", 1, false, TJXOP_HFLIP},
    {"centre crop 2000x1504", 0, true, TJXOP_NONE},
};

// Buffers kept across runs: the input, the blocks read and turned, the output.
struct Buffers {
    std::vector<uint8_t> jpeg = lupex::bench::PhotoMosaicJpeg();
    std::vector<uint8_t> blocks, turned, out;
    OMCM_CMgr* manager = nullptr;
    Buffers() {
        size_t mcus = size_t((kWidth + 15) / 16) * ((kHeight + 15) / 16);
        blocks.resize(mcus * 6 * 128);
        turned.resize(blocks.size());
        out.resize(jpeg.size() * 2);
        OMCM_Create(nullptr, &manager);
    }
    ~Buffers() { OMCM_Destroy(manager); }
};

// One edit through the component; false when a slot fails.
bool LupexEdit(Buffers& b, const Job& job) {
    MStream* in = MStreamOpenFromMemoryBlock(b.jpeg.data(), int32_t(b.jpeg.size()));
    MStream* out = MStreamOpenFromMemoryBlock(b.out.data(), int32_t(b.out.size()));
    void* made = nullptr;
    bool ok = in && out && MEditor_OJL2Create(b.manager, &made) == MOK;
    MCodecComponent* c = static_cast<MCodecComponent*>(made);
    if (ok) {
        const MCodecComponentEditorOps* ops = MCodecEditorOps(c);
        JpgEditOpenParam record{0, in, out};
        int32_t code = job.code;
        MIntRect crop = kCentre;
        ok = ops->common.Open(c, &record) == MOK &&
             ops->common.SetProp(c, JPG_EDIT_PROP_TRANSFORM, &code, 4) == MOK &&
             (!job.crop || ops->common.SetProp(c, JPG_EDIT_PROP_CROP, &crop, sizeof crop) == MOK);
        MIntRect rect = {0, 0, kWidth, kHeight};
        JpgEditData source{}, turned{};
        source.kind = turned.kind = JPG_EDIT_DATA_COEFFICIENTS;
        ok = ok && ops->GetDataInfo(c, &rect, &source) == MOK;
        if (ok) {
            source.image.data = b.blocks.data();
            int32_t columns = (source.image.width + 15) / 16,
                    rows = (source.image.height + 15) / 16;
            bool swap = code == 3 || code == 5 || code == 6 || code == 7;
            turned.image.data = b.turned.data();
            turned.image.pitch = (swap ? rows : columns) * 6 * 128;
            turned.image.height = swap ? source.image.width : source.image.height;
            ok = ops->ReadData(c, &rect, &source) == MOK &&
                 ops->TransformDCT(c, &source, &turned) == MOK && ops->WriteData(c, &turned) == MOK;
        }
        ok = ops->common.Close(c) == MOK && ok;
    }
    if (in) MStreamClose(in);
    if (out) MStreamClose(out);
    return ok;
}

struct Turbo {
    tjhandle h = tjInitTransform();
    unsigned long capacity = tjBufSize(kWidth, kHeight, TJSAMP_420);
    unsigned char* out = tjAlloc(int(capacity));
    ~Turbo() {
        tjFree(out);
        tjDestroy(h);
    }
    bool Transform(const std::vector<uint8_t>& jpeg, const Job& job) {
        tjtransform t{};
        t.op = job.tjOp;
        t.options = TJXOPT_TRIM | TJXOPT_COPYNONE;
        if (job.crop) {
            t.options |= TJXOPT_CROP;
            t.r = tjregion{kCentre.left, kCentre.top, kCentre.right - kCentre.left,
                           kCentre.bottom - kCentre.top};
        }
        unsigned long size = capacity;
        return tjTransform(h, jpeg.data(), (unsigned long)jpeg.size(), 1, &out, &size, &t,
                           TJFLAG_NOREALLOC) == 0;
    }
};

void BM_EditSideBySide(benchmark::State& state) {
    const Job& job = kJobs[state.range(0)];
    static Buffers b;
    Turbo t;
    if (!LupexEdit(b, job) || !t.Transform(b.jpeg, job)) {
        state.SkipWithError("an edit failed");
        return;
    }
    std::string what = std::string("lossless ") + job.what + " 4000x3000 4:2:0 q90";
    lupex::bench::TimeSideBySide(
        state, {"TurboJPEG", "turbo_ms", 9, lupex::bench::Pick::kFastest}, what.c_str(),
        [&] { LupexEdit(b, job); }, [&] { t.Transform(b.jpeg, job); });
}

BENCHMARK(BM_EditSideBySide)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {});
}
