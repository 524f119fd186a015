// The texture animation modules in a real leaf over texture resources of
// known texture counts: the cells and textures shown tick by tick, the runs
// and their step modes, loops and ends, 3D objects, and every load refused.
#include <gtest/gtest.h>

#include "effect/module/vkm_surface_table.h"
#include "effect/module/vkm_texture.h"
#include "tests/effect/module/LeafRig.h"

using effectbuilder::Param;
using leafrig::LeafRig;

namespace {

// Texture coordinates of the shown part: left, top, right, bottom, with {0, 0, 1, 1} as the whole
// texture.
struct Rect {
    float l, t, r, b;
};

// Writes the block of module 254. The words go out in the order the module reads them, which is
// not the argument order: resource and texture sit between rows and start, but come last here so
// that most cases can leave them at 0.
Param patternEasy(float duration, int32_t columns, int32_t rows, int32_t start, int32_t end, uint32_t loop,
                  int32_t direction, uint32_t random = 0, int32_t resource = 0, int32_t texture = 0) {
    return Param().f32(duration).s32(columns).s32(rows).s32(resource).s32(texture).s32(start).s32(end).u32(loop).s32(direction).u32(random);
}

// A textured quad with textures of these counts in list 1 and one module.
struct Quad : LeafRig {
    // The textures and the module's data have to be in place before make(), because the module
    // checks its numbers against the texture counts while it is constructed. By default there is
    // one resource with 16 textures.
    Quad(unsigned long id, Param p, std::vector<int16_t> counts = {16}) : LeafRig(_vkkLeaf::kOBJECT_QUAD) {
        texturesOf(std::move(counts), 1);
        add(id, std::move(p));
        make();
    }
    // Runs exec, copies the rectangle, then runs post, so each call uses up one tick. Calling it
    // twice in one assertion would compare two different ticks.
    Rect rect() {
        exec();
        const float* u = status().uvRect;
        const Rect r{u[0], u[1], u[2], u[3]};
        post();
        return r;
    }
    // Exec: the texture's slot (-1 for none or another) and number shown.
    std::pair<int, uint32_t> shown() {
        exec();
        int slot = -1;
        // Slots are found by comparing pointers with the rig's own textures, so two resources with
        // equal counts are still told apart.
        for (size_t i = 0; i < textures.size(); ++i)
            if (status().texture == textures[i].get()) slot = static_cast<int>(i);
        const auto s = std::make_pair(slot, status().textureSurface);
        post();
        return s;
    }
    // The module under test, as the base type shared by the texture modules. It is the first one
    // added, hence index 0.
    _vkmTextureBase& module() { return *as<_vkmTextureBase>(0); }
};

// The expected rectangle of cell n, counted row by row from the top left. The width also serves as
// the height, so this fits square grids only. Cell 6 of 4 columns is column 2, row 1: {0.5, 0.25,
// 0.75, 0.5}.
Rect cellOf(int n, int columns) {
    const float w = 1.0f / static_cast<float>(columns);
    return {w * static_cast<float>(n % columns), w * static_cast<float>(n / columns), w * static_cast<float>(n % columns + 1),
            w * static_cast<float>(n / columns + 1)};
}

// Compares exactly. That works because the grids used here have 2 or 4 columns, whose cell edges
// are exact in a float. The last argument only labels a failure.
void expectRect(const Rect& got, const Rect& want, int at) {
    EXPECT_EQ(got.l, want.l) << at;
    EXPECT_EQ(got.t, want.t) << at;
    EXPECT_EQ(got.r, want.r) << at;
    EXPECT_EQ(got.b, want.b) << at;
}

}  // namespace

TEST(TexturePatternEasy, CellsFiveToTenOfAFourByFourGrid) {
    for (uint32_t loop : {0u, 1u}) {
        // Six cells of 2 ticks each fill ticks 0 to 11. Rows is 0, and the expected cells are
        // still a quarter high, so 0 rows means as many rows as columns.
        Quad quad(254, patternEasy(2, 4, 0, 5, 10, loop, 0));
        expectRect(quad.rect(), {0.25f, 0.25f, 0.5f, 0.5f}, 0);
        // The integer division holds a cell for two ticks: ticks 2 and 3 give cell 6, tick 11
        // gives cell 10.
        for (int tick = 1; tick < 12; ++tick) expectRect(quad.rect(), cellOf(5 + tick / 2, 4), tick);
        // The run is over: the whole texture again, or cell 5 once more.
        expectRect(quad.rect(), loop != 0 ? cellOf(5, 4) : Rect{0, 0, 1, 1}, 12);
        // Only the run without the loop flag ends. In both cases the texture itself stays set;
        // just the rectangle changes.
        EXPECT_EQ(quad.module().IsEnded(), loop == 0);
        EXPECT_EQ(quad.status().textureSurface, 0u);
        EXPECT_EQ(quad.status().texture, quad.textures[0].get());
    }
}

// Direction 0 counts up and 1 counts down, both modulo the 16 cells. From 14 up to 1 the run
// passes 15 and 0, four cells in total, so a start above the end is valid data.
TEST(TexturePatternEasy, RunsWrapAroundTheGridAndStillRunsStay) {
    const struct {
        int32_t start, end, direction;
        std::vector<int> cells;
    } cases[] = {
        {14, 1, 0, {14, 15, 0, 1}},
        {1, 14, 1, {1, 0, 15, 14}},
        {9, 6, 1, {9, 8, 7, 6}},
    };
    for (const auto& c : cases) {
        Quad quad(254, patternEasy(1, 4, 4, c.start, c.end, 0, c.direction));
        // The label joins case and step: 1402 is the third cell of the run that starts at 14.
        for (size_t i = 0; i < c.cells.size(); ++i) expectRect(quad.rect(), cellOf(c.cells[i], 4), c.start * 100 + i);
        expectRect(quad.rect(), {0, 0, 1, 1}, c.start);
        EXPECT_TRUE(quad.module().IsEnded());
    }
    // Start and end are the same cell, so there is nothing to step through. Although the duration
    // is one tick and the loop flag is off, the cell stays and the module does not end.
    Quad still(254, patternEasy(1, 4, 4, 6, 6, 0, 0, 1));
    for (int tick = 0; tick < 5; ++tick) expectRect(still.rect(), cellOf(6, 4), tick);
    EXPECT_FALSE(still.module().IsEnded());
}

// Each case breaks one rule. Valid cells run from 0 to columns x rows - 1, so a 4 by 2 grid
// refuses cell 8; texture numbers run from 0 to count - 1, so 16 textures refuse number 16.
TEST(TexturePatternEasy, RefusedDataFailsAtConstruction) {
    const struct {
        const char* what;
        Param p;
    } cases[] = {
        {"no columns", patternEasy(1, 0, 0, 0, 0, 0, 0)},
        {"negative columns", patternEasy(1, -2, 0, 0, 1, 0, 0)},
        {"negative rows", patternEasy(1, 4, -1, 0, 1, 0, 0)},
        {"cell past the grid", patternEasy(1, 4, 2, 0, 8, 0, 0)},
        {"negative cell", patternEasy(1, 4, 2, -1, 3, 0, 0)},
        {"resource outside the list", patternEasy(1, 4, 4, 0, 3, 0, 0, 0, 1)},
        {"texture number at the count", patternEasy(1, 4, 4, 0, 3, 0, 0, 0, 0, 16)},
        {"negative texture number", patternEasy(1, 4, 4, 0, 3, 0, 0, 0, 0, -1)},
        {"too short", patternEasy(0.00005f, 4, 4, 0, 3, 0, 0)},
    };
    for (const auto& c : cases) {
        Quad quad(254, c.p);
        // Checked before the first tick: the refusal has to come from the constructor. The tick
        // after it shows that a failed module leaves the whole texture in place.
        EXPECT_TRUE(quad.module().IsFailed()) << c.what;
        expectRect(quad.rect(), {0, 0, 1, 1}, 0);
    }
    // Another object type, or a quad without textures.
    LeafRig motion(_vkkLeaf::kOBJECT_MOTION);
    // Built on LeafRig directly, since Quad fixes the object type. The block itself is valid, so
    // only the leaf's type can cause the failure.
    motion.add(254, patternEasy(1, 4, 4, 0, 3, 0, 0));
    motion.make();
    EXPECT_TRUE(motion.mom(0)->IsFailed());
    Quad bare(254, patternEasy(1, 4, 4, 0, 3, 0, 0), {});
    EXPECT_TRUE(bare.module().IsFailed());
}

TEST(TexturePatternEasy, AHugeStepPassesTheRunOnceAndAfterTheWindowItRewinds) {
    Quad quad(254, patternEasy(0.5f, 4, 4, 0, 15, 1, 0));
    // At half a tick per cell this step spans two billion cell changes. Walking through them one
    // by one would stall the tick, so the test also guards the time a single call takes.
    quad.exec(1.0e9f);
    EXPECT_FALSE(quad.module().IsFailed());
    quad.post();

    LeafRig rig(_vkkLeaf::kOBJECT_QUAD);
    rig.texturesOf({16}, 1);
    // The window is 0 to 2. Three ticks use it up, and the exec that follows is the first one
    // outside it, where a run still going would have moved on from cell 3.
    rig.add(254, patternEasy(1, 4, 4, 3, 9, 0, 0), 0.0f, 2.0f, 1);
    rig.make();
    for (int t = 0; t < 3; ++t) rig.tick();
    rig.exec();
    // Kept calling, not kept: the reset rectangle, the start cell.
    EXPECT_EQ(rig.status().uvRect[2], 1.0f);
    EXPECT_EQ(rig.as<_vkmTexturePatternAnimationEasy>(0)->cellIndex, 3);
}

TEST(TextureFrames, PatternFramesOnAQuadAndOnAnObject) {
    auto frame = [](float d, int32_t tex, int32_t cols, int32_t rows, int32_t cell) {
        return Param().f32(d).s32(0).s32(tex).s32(cols).s32(rows).s32(cell);
    };
    // Texture 1, cell 3 of a grid of 2 columns for two ticks, then texture 0, cell 1 of a 4 by 2
    // grid for one. Each frame brings its own grid: the second cell is a quarter wide but half
    // high.
    const Param block = Param().ref(Param().list({frame(2, 1, 2, 0, 3), frame(1, 0, 4, 2, 1)})).u32(0).u32(0);
    Quad quad(251, block, {2});
    expectRect(quad.rect(), {0.5f, 0.5f, 1, 1}, 0);
    EXPECT_EQ(quad.status().textureSurface, 1u);
    expectRect(quad.rect(), {0.5f, 0.5f, 1, 1}, 1);
    expectRect(quad.rect(), {0.25f, 0, 0.5f, 0.5f}, 2);
    EXPECT_EQ(quad.status().textureSurface, 0u);
    // Without the loop flag the run ends and the rectangle is no longer set.
    expectRect(quad.rect(), {0, 0, 1, 1}, 3);
    EXPECT_TRUE(quad.module().IsEnded());

    // On a 3D object: UV set 0's offset is the cell's corner, nothing scaled.
    LeafRig object(_vkkLeaf::kOBJECT_3D);
    // A 3D object takes its textures from list 4, where the quad uses list 1.
    object.texturesOf({2}, 4);
    object.add(251, block);
    object.make();
    object.exec();
    float u = 0, v = 0;
    ASSERT_NE(object.status().object, nullptr);
    object.status().object->GetUvOffset(0, &u, &v);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.5f);
    // The leaf's own texture and rectangle keep their defaults, because for a 3D object the result
    // goes to the object's UV offset.
    EXPECT_EQ(object.status().texture, nullptr);
    EXPECT_EQ(object.status().uvRect[2], 1.0f);
}

TEST(TextureFrames, FramesOfNoDurationArePassedWithinTheTick) {
    auto frame = [](float d, int32_t tex) { return Param().f32(d).s32(0).s32(tex); };
    // Frame 1 has duration 0 and is stepped over in the same tick, so texture 1 is not shown and
    // the index is back at 0 after each tick, also where the loop wraps.
    Quad quad(250, Param().ref(Param().list({frame(3, 0), frame(0, 1)})).u32(1).u32(0), {2});
    for (int tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(quad.shown().second, 0u) << tick;
        EXPECT_EQ(quad.as<_vkmTextureFrameAnimation>(0)->frame, 0) << tick;
    }
    // Only frames without a duration: one turn, then the module fails.
    Quad none(250, Param().ref(Param().list({frame(0, 0), frame(0, 1)})).u32(1).u32(0), {2});
    none.tick();
    EXPECT_TRUE(none.module().IsFailed());
}

TEST(TextureFrames, ListFramesShowTextureZeroOfEachResource) {
    // These records hold only a duration and a resource index; there is no texture number to read,
    // which is why 0 is expected for resources of 3, 2 and 5 textures.
    auto frame = [](float d, int32_t res) { return Param().f32(d).s32(res); };
    Quad quad(255, Param().ref(Param().list({frame(1, 0), frame(1, 1), frame(1, 2)})).u32(1), {3, 2, 5});
    for (int tick = 0; tick < 6; ++tick) EXPECT_EQ(quad.shown(), std::make_pair(tick % 3, 0u)) << tick;
}

TEST(TextureFrames, LoadsOutsideTheListsFail) {
    auto frame = [](float d, int32_t res, int32_t tex) { return Param().f32(d).s32(res).s32(tex); };
    const struct {
        const char* what;
        int32_t res, tex;
    } cases[] = {{"resource past the list", 1, 0}, {"negative resource", -1, 0}, {"texture at the count", 0, 2}, {"negative texture", 0, -1}};
    for (const auto& c : cases) {
        Quad quad(250, Param().ref(Param().list({frame(1, c.res, c.tex)})).u32(0).u32(0), {2});
        // Bad frame numbers are checked after a first tick, while the empty list further down has
        // to fail already at construction.
        quad.tick();
        EXPECT_TRUE(quad.module().IsFailed()) << c.what;
    }
    Quad empty(250, Param().ref(Param().list({})).u32(0).u32(0), {2});
    EXPECT_TRUE(empty.module().IsFailed());
    // A cell outside its grid fails the load of 251.
    Quad cell(251, Param().ref(Param().list({Param().f32(1).s32(0).s32(0).s32(0).s32(0).s32(0)})).u32(0).u32(0), {2});
    cell.tick();
    EXPECT_TRUE(cell.module().IsFailed());
}

// The run goes from a start pair to an end pair of resource and texture number, ordered by
// resource first and number second.
TEST(TextureSurfaceEasy, StepsThroughTexturesWithinAndAcrossResources) {
    auto block = [](float d, int32_t sr, int32_t st, int32_t er, int32_t et, uint32_t loop) {
        return Param().f32(d).s32(sr).s32(st).s32(er).s32(et).u32(loop).u32(0);
    };
    Quad within(253, block(2, 0, 1, 0, 3, 0), {5});
    // Textures 1 to 3 take 2 ticks each. After the end the last texture stays, unlike module 254,
    // which goes back to the whole texture.
    const uint32_t want[] = {1, 1, 2, 2, 3, 3, 3, 3};
    for (int tick = 0; tick < 8; ++tick) EXPECT_EQ(within.shown(), std::make_pair(0, want[tick])) << tick;
    EXPECT_TRUE(within.module().IsEnded());

    // The run finishes resource 0, whose last number is 2, and goes on at texture 0 of resource 1.
    // After resource 1, number 1 it loops to its start number 1, not to texture 0.
    Quad across(253, block(1, 0, 1, 1, 1, 1), {3, 4});
    const std::pair<int, uint32_t> run[] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {0, 1}};
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(across.shown(), run[tick]) << tick;

    // A duration shorter than the tick: at most one pass per tick.
    Quad fast(253, block(0.001f, 0, 0, 1, 3, 1), {4, 4});
    fast.tick(1.0e9f);
    EXPECT_FALSE(fast.module().IsFailed());
    EXPECT_FALSE(fast.module().IsEnded());

    const struct {
        const char* what;
        Param p;
    } refused[] = {
        {"start past end", block(1, 1, 0, 0, 0, 0)},
        {"end past the list", block(1, 0, 0, 2, 0, 0)},
        {"negative start", block(1, -1, 0, 0, 0, 0)},
        {"numbers inverted", block(1, 0, 2, 0, 1, 0)},
        {"start number at the count", block(1, 0, 3, 1, 0, 0)},
        {"too short", block(0.00001f, 0, 0, 1, 0, 0)},
    };
    for (const auto& c : refused) {
        Quad quad(253, c.p, {3, 4});
        EXPECT_TRUE(quad.module().IsFailed()) << c.what;
    }
}

// The numbering has a gap: 252 is not in this table.
TEST(TextureTable, FiveRowsInTableOrder) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmTextureMomentums(&count);
    ASSERT_EQ(count, 5u);
    const unsigned long ids[] = {250, 251, 253, 254, 255};
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), ids[i]);
    VkkMomServer server;
    // Attaching reports how many rows were registered, which has to match the table's length.
    EXPECT_EQ(VkmAttachTextureMomentums(&server), 5);
}
