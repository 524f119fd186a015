// The light stack: set-up, claiming and releasing slots, push and pop
// copies (what a draw does to the lights stays above the pushed-from pack),
// the overflow at 20 levels that fails the server, and the default server.
#include <gtest/gtest.h>

#include "effect/runtime/vkk_light_server.h"

namespace {

TEST(LightServer, SlotsAreClaimedInOrderWhilePermitted) {
    VkkLightServer server;
    EXPECT_EQ(server.GetStackCount(), 20u);
    EXPECT_EQ(server.GetCurrentStackNum(), 0u);
    ASSERT_NE(server.GetLight(0), nullptr);
    EXPECT_EQ(server.GetLight(0)->color[0].w, 0.0f);  // new lights are black
    EXPECT_NE(server.GetLight(8), server.GetLight(7));
    EXPECT_EQ(server.GetLight(8), server.GetLight(1000));  // any larger slot: the ambient light

    server.SetPermission(0, 0);
    server.SetPermission(99, 0);  // outside the slots: nothing
    EXPECT_EQ(server.PublishID(), 1);
    EXPECT_EQ(server.PublishID(), 2);
    for (int s = 3; s < 8; ++s) EXPECT_EQ(server.PublishID(), s);
    EXPECT_EQ(server.PublishID(), -1);
    server.Release(4, 0);
    EXPECT_EQ(server.PublishID(), 4);
    server.Release(4, 25);  // no such level: nothing
    EXPECT_EQ(server.PublishID(), -1);

    EXPECT_EQ(server.CheckAmbientID(), 1);
    server.GetLight(8)->color[0] = {0.5f, 0.5f, 0.5f, 0.5f};
    server.Release(8, 0);
    const auto& ambient = server.GetLight(8)->color[0];
    EXPECT_EQ(ambient.x, 0.0f);
    EXPECT_EQ(ambient.w, 1.0f);
}

TEST(LightServer, PushCopiesThePackAndPopGoesBackToItAsItWas) {
    VkkLightServer server;
    HyLight* base = server.GetLight(2);
    base->type = 2;
    base->direction = {0.0f, 0.0f, -1.0f};
    base->color[1] = {1.0f, 0.5f, 0.25f, 1.0f};
    server.GetLight(8)->color[0] = {0.2f, 0.2f, 0.2f, 1.0f};
    EXPECT_EQ(server.PublishID(), 0);
    server.SetPermission(1, 0);

    ASSERT_EQ(server.Push(), 1);
    EXPECT_EQ(server.GetCurrentStackNum(), 1u);
    HyLight* copy = server.GetLight(2);
    ASSERT_NE(copy, base);
    EXPECT_EQ(copy->type, 2u);
    EXPECT_EQ(copy->direction.z, -1.0f);
    EXPECT_EQ(copy->color[1].y, 0.5f);
    EXPECT_EQ(server.GetLight(8)->color[0].x, 0.2f);
    EXPECT_EQ(server.GetLight(8)->type, 0u);
    // Slot 0 used and slot 1 refused below: so here too.
    EXPECT_EQ(server.PublishID(), 2);

    // What the draw does stays in the pushed pack.
    copy->color[1] = {0.0f, 0.0f, 0.0f, 0.0f};
    copy->type = 0;
    EXPECT_EQ(server.PublishID(), 3);
    ASSERT_EQ(server.Pop(), 1);
    EXPECT_EQ(server.GetCurrentStackNum(), 0u);
    EXPECT_EQ(server.GetLight(2), base);
    EXPECT_EQ(base->type, 2u);
    EXPECT_EQ(base->color[1].y, 0.5f);
    EXPECT_EQ(server.PublishID(), 2);
    EXPECT_EQ(server.Pop(), 0);  // at the bottom

    // The per-frame reset goes back to the first pack.
    ASSERT_EQ(server.Push(), 1);
    ASSERT_EQ(server.Push(), 1);
    server.ServerExec();
    EXPECT_EQ(server.GetCurrentStackNum(), 0u);
    EXPECT_EQ(server.GetLight(2), base);
}

TEST(LightServer, OverflowingTwentyLevelsFailsTheServer) {
    VkkLightServer server;
    for (int i = 1; i < 20; ++i) ASSERT_EQ(server.Push(), 1) << i;
    EXPECT_EQ(server.GetCurrentStackNum(), 19u);
    EXPECT_EQ(server.Push(), 0);
    EXPECT_TRUE(server.IsFailed());
    // Failed for good: everything refuses.
    EXPECT_EQ(server.Pop(), 0);
    EXPECT_EQ(server.PublishID(), -1);
    EXPECT_EQ(server.GetLight(0), nullptr);
    EXPECT_EQ(server.CheckAmbientID(), 0);
    server.ServerExec();
    EXPECT_EQ(server.Push(), 0);
    server.SetStackCount(5);
    EXPECT_TRUE(server.IsFailed());
}

TEST(LightServer, ASmallerStackOverflowsSooner) {
    VkkLightServer server;
    server.SetStackCount(2);
    EXPECT_EQ(server.Push(), 1);
    EXPECT_EQ(server.Push(), 0);
    EXPECT_TRUE(server.IsFailed());

    VkkLightServer none;
    none.SetStackCount(0);
    EXPECT_EQ(none.GetLight(0), nullptr);
    EXPECT_EQ(none.PublishID(), -1);
    EXPECT_EQ(none.CheckAmbientID(), 1);
    EXPECT_EQ(none.Push(), 0);
}

TEST(LightServer, TheDefaultServerIsSetOnce) {
    VkkLightServer a, b;
    EXPECT_EQ(VkkSetDefaultLightServer(&a), 1);
    EXPECT_EQ(VkkSetDefaultLightServer(&b), 0);
    EXPECT_EQ(_vkkGetDefaultLightServer(), &a);
    VkkEraseDefaultLightServer();
    EXPECT_EQ(_vkkGetDefaultLightServer(), nullptr);
}

}  // namespace
