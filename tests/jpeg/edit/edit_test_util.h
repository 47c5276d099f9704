// Helpers of the editor tests: an editor component over a JPEG in memory,
// the whole-image lossless road through it, jpegtran runs and comparisons of
// coefficient blocks and header segments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/editor_component.h"
#include "jpeg/jpeg_test_util.h"

namespace lupex::test {

using Bytes = std::vector<uint8_t>;

// jpegtran's option for each transform code.
extern const char* const kJpegtranOps[8];

// The editor component over a copy of `jpeg` (a fixed memory stream),
// writing into a growable memory stream. `manager` NULL: one of its own.
class EditSession {
  public:
    explicit EditSession(const Bytes& jpeg, OMCM_CMgr* manager = nullptr);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    const MCodecComponentEditorOps* ops() const { return MCodecEditorOps(component); }
    MStatus Set(uint32_t id, int32_t v);
    MStatus Set(uint32_t id, int32_t a, int32_t b);
    MStatus Set(uint32_t id, const MIntRect& r);
    MStatus Get(uint32_t id, int32_t* v, int32_t size = 4);
    MStatus Info(MIntRect* rect, JpgEditData* data);
    MStatus Read(MIntRect rect, JpgEditData* data);
    MStatus Write(JpgEditData* data);
    MStatus Transform(JpgEditData* source, JpgEditData* destination);
    // Closes the component and returns what it wrote.
    Bytes Finish(MStatus* close = nullptr);

    MStatus open = -1;
    MCodecComponent* component = nullptr;
    Bytes input;
    MStream* in = nullptr;
    MStream* out = nullptr;
    OMCM_CMgr* manager = nullptr;
    bool ownsManager = false;
};

// Coefficient blocks of a region: the record and its buffer.
struct Blocks {
    JpgEditData data{};
    std::vector<int16_t> buffer;
};
// Reads the region of `rect` as blocks (GetDataInfo, ReadData).
MStatus ReadBlocks(EditSession& s, MIntRect rect, Blocks* out);
// Turns blocks read under the session's code into a buffer that holds the
// output's MCU rows exactly.
MStatus TurnBlocks(EditSession& s, Blocks& in, Blocks* out);

struct EditResult {
    MStatus status = -1;  // first failure of the road
    MStatus close = -1;
    Bytes out;
};
// The whole road: code and crop set (crop first when `cropFirst`), the image
// (or the crop) read as blocks in one region, turned and written in bands of
// `bandRows` MCU rows (0: one band).
EditResult EditBlocks(const Bytes& jpeg, int32_t code, const MIntRect* crop = nullptr,
                      int bandRows = 0, bool cropFirst = false);

// jpegtran -copy none with the arguments; fails the test on error.
Bytes Jpegtran(const Bytes& jpeg, const std::string& args);

// Equal blocks of every component; the first difference in `why`.
bool SameCoefficients(const Coefficients& a, const Coefficients& b, std::string* why);
// The bytes of the header segments of the given marker codes (up to SOS).
Bytes Segments(const Bytes& jpeg, std::vector<int> codes);

}  // namespace lupex::test
