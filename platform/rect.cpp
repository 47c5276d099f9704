// Point and rectangle arithmetic (right and bottom exclusive). NULL is accepted
// everywhere; coordinates wrap as 32-bit integers rather than overflow.
#include "platform/internal.h"

#include <algorithm>

using namespace lupex::platform;

namespace {
// Answer of the corner and centre queries for a null rectangle. A real corner can hold the same
// values, so it is not a unique error mark.
constexpr MIntPoint kNoPoint{-1, -1};
// Inverted rectangles count as empty too, not just those of zero width or height.
bool Empty(const MIntRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
}  // namespace

MIntPoint* ODK_PointSet(MIntPoint* p, int32_t x, int32_t y) {
    if (p) *p = MIntPoint{x, y};
    return p;
}

MIntPoint* ODK_PointOffset(MIntPoint* p, int32_t dx, int32_t dy) {
    if (p) *p = MIntPoint{WrapAdd(p->x, dx), WrapAdd(p->y, dy)};
    return p;
}

int32_t ODK_PointIsEqual(const MIntPoint* p, int32_t x, int32_t y) {
    return (p && p->x == x && p->y == y) ? 1 : 0;
}

MIntRect* ODK_SetRect(MIntRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (r) *r = MIntRect{left, top, right, bottom};
    return r;
}

// For {0, 0, 10, 10} the point (9, 9) is inside and (10, 10) is not; an empty or inverted
// rectangle contains no point.
int32_t ODK_PtInRect(const MIntRect* r, int32_t x, int32_t y) {
    return (r && r->left <= x && x < r->right && r->top <= y && y < r->bottom) ? 1 : 0;
}

MIntRect* ODK_OffsetRect(MIntRect* r, int32_t dx, int32_t dy) {
    if (r)
        *r = MIntRect{WrapAdd(r->left, dx), WrapAdd(r->top, dy), WrapAdd(r->right, dx),
                      WrapAdd(r->bottom, dy)};
    return r;
}

int32_t ODK_IsRectEmpty(const MIntRect* r) {
    return (!r || Empty(*r)) ? 1 : 0;
}
// An inverted rectangle gives a negative width: left 10 and right 4 yield -6.
int32_t ODK_GetRectWidth(const MIntRect* r) {
    return r ? WrapSub(r->right, r->left) : 0;
}
int32_t ODK_GetRectHeight(const MIntRect* r) {
    return r ? WrapSub(r->bottom, r->top) : 0;
}

// Null gives {0, 0} here, unlike the {-1, -1} of the corner queries.
MIntPoint ODK_GetRectSize(const MIntRect* r) {
    return MIntPoint{ODK_GetRectWidth(r), ODK_GetRectHeight(r)};
}

MIntPoint ODK_RectTopLeft(const MIntRect* r) {
    return r ? MIntPoint{r->left, r->top} : kNoPoint;
}

MIntPoint ODK_RectBottomRight(const MIntRect* r) {
    return r ? MIntPoint{r->right, r->bottom} : kNoPoint;
}

// The sum is formed in 64 bits, so large coordinates cannot overflow. Edges -3 and 0 give -2, not
// -1.
MIntPoint ODK_RectCenterPoint(const MIntRect* r) {
    if (!r) return kNoPoint;
    // Arithmetic shift of the exact sum: rounds towards minus infinity.
    return MIntPoint{int32_t((int64_t(r->left) + r->right) >> 1),
                     int32_t((int64_t(r->top) + r->bottom) >> 1)};
}

// Tests for four zeros, so {5, 5, 5, 5} is empty but not null. A null pointer answers 0 here,
// though ODK_IsRectEmpty answers 1 for it.
int32_t ODK_IsRectNull(const MIntRect* r) {
    return (r && r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0) ? 1 : 0;
}

MIntRect* ODK_SetRectEmpty(MIntRect* r) {
    if (r) *r = MIntRect{0, 0, 0, 0};
    return r;
}

// Positive amounts move each edge outwards and negative ones inwards; shrinking too far leaves the
// rectangle inverted, as nothing is normalized here.
MIntRect* ODK_InflateRect(MIntRect* r, int32_t dl, int32_t dt, int32_t dr, int32_t db) {
    if (r)
        *r = MIntRect{WrapSub(r->left, dl), WrapSub(r->top, dt), WrapAdd(r->right, dr),
                      WrapAdd(r->bottom, db)};
    return r;
}

// The axes are handled separately: {10, 0, 2, 5} becomes {2, 0, 10, 5}.
MIntRect* ODK_NormalizeRect(MIntRect* r) {
    if (!r) return nullptr;
    if (r->left > r->right) std::swap(r->left, r->right);
    if (r->top > r->bottom) std::swap(r->top, r->bottom);
    return r;
}

// The result is built in a local first, so dst may be the same object as a or b. Rectangles that
// only share an edge, such as {0, 0, 5, 5} and {5, 0, 9, 5}, give 0 and a zeroed dst; a null
// argument leaves dst untouched.
int32_t ODK_IntersectRect(MIntRect* dst, const MIntRect* a, const MIntRect* b) {
    if (!dst || !a || !b) return 0;
    MIntRect r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
    *dst = Empty(r) ? MIntRect{0, 0, 0, 0} : r;
    return Empty(r) ? 0 : 1;
}

// Takes the bounding box without skipping empty inputs: {0, 0, 0, 0} with {5, 5, 9, 9} gives {0,
// 0, 9, 9}.
int32_t ODK_UnionRect(MIntRect* dst, const MIntRect* a, const MIntRect* b) {
    if (!dst || !a || !b) return 0;
    MIntRect r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
    *dst = Empty(r) ? MIntRect{0, 0, 0, 0} : r;
    return Empty(r) ? 0 : 1;
}

// Two null pointers do not compare equal, and empty rectangles are compared by their coordinates.
int32_t ODK_EqualRect(const MIntRect* a, const MIntRect* b) {
    return (a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
            a->bottom == b->bottom)
               ? 1
               : 0;
}
