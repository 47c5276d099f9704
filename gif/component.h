// What the two GIF components share: the making of their records and the
// answers to property queries.
#pragma once

#include <cstring>

#include "imaging/codec.h"
#include "imaging/contract/component_support.h"

namespace lupex::gif {

// A zero-filled component record from the manager's codec memory (the system
// heap when none is stored), its operation table `ops` set up inside it and
// pointed at by its head: 0 with *out set; 2 for NULL arguments; 4.
template <class Record, class Table>
MStatus NewComponent(OMCM_CMgr* manager, void** out, const Table& ops) {
    if (!manager || !out) return MERR_INVALID_PARAM;
    *out = nullptr;
    const MMemHandle memory = lupex::imaging::CodecMemoryHandle(manager);
    auto* c = static_cast<Record*>(MMemAlloc(memory, int32_t(sizeof(Record))));
    if (!c) return MERR_NO_MEMORY;
    std::memset(c, 0, sizeof *c);
    c->manager = manager;
    c->memory = memory;
    c->ops = ops;
    c->base.ops = &c->ops.common;
    *out = c;
    return MOK;
}

// Sizes of a one-word property and of an MdSize one.
inline constexpr int32_t kWord = int32_t(sizeof(int32_t));
inline constexpr int32_t kPair = int32_t(sizeof(MdSize));

// A one-word property answer: v written to `value` when the caller's `size`
// is a word; 2 otherwise.
inline MStatus PutWord(void* value, int32_t size, int32_t v) {
    if (size != kWord) return MERR_INVALID_PARAM;
    std::memcpy(value, &v, sizeof v);
    return MOK;
}

// An MdSize property answer: {a, b} written when `size` is an MdSize; 2
// otherwise.
inline MStatus PutPair(void* value, int32_t size, int32_t a, int32_t b) {
    if (size != kPair) return MERR_INVALID_PARAM;
    const MdSize s = {a, b};
    std::memcpy(value, &s, sizeof s);
    return MOK;
}

}  // namespace lupex::gif
