// What the two GIF components share: the making of their records.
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

}  // namespace lupex::gif
