// GL extension loading over fabricated driver answers (no display): the
// wrap table, string features, entry-point features (which also need their
// extension, since the dispatch library answers any name), the lookup's
// plain-name try and the two lighting switches.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "tests/src/scene/GlSpy.h"

namespace {

using qv::g_glh_helper;

// The helper under test is one global object, so whatever a load leaves in it is still there for
// the next test. Each test here runs init_extensions before it looks at a field.
class GlhHelper : public ::testing::Test {
protected:
    void SetUp() override { glspy::reset(); }
    void TearDown() override { glspy::reset(); }

    // The driver answers version and extensions, the lookup as asked.
    static void load(const char* version, const char* extensions, glspy::Procs procs = glspy::Procs::Any) {
        // The answers have to be in place before init_extensions, which reads them as it runs.
        glspy::fakeString(GL_VERSION, version);
        glspy::fakeString(GL_EXTENSIONS, extensions);
        glspy::fakeProcs(procs);
        glspy::record(true);
        // Empties the log, so that it holds just the calls of the init_extensions below.
        glspy::take();
        g_glh_helper.init_extensions();
        glspy::record(false);
    }
};

TEST_F(GlhHelper, TheWrapTableFollowsBorderClampWithItsBlankAndMirroredRepeat) {
    // Border clamp counts when something stands before it in the string: rows 2 and 3 lead with
    // GL_X and get a border table, while rows 1 and 4 start with the name itself and get the table
    // without border.
    struct Case {
        const char* extensions;
        const uint32_t* table;
    } cases[] = {
        {"GL_ARB_texture_border_clamp GL_ARB_texture_mirrored_repeat", _sRender::wrap_tableWithMirror},
        {"GL_X GL_ARB_texture_border_clamp GL_ARB_texture_mirrored_repeat", _sRender::wrap_tableWithMirrorAndBorder},
        {"GL_X GL_ARB_texture_border_clamp", _sRender::wrap_tableWithBorder},
        {"GL_ARB_texture_border_clamp", _sRender::wrap_tableNormal},
        {"GL_X", _sRender::wrap_tableNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        load("4.5", c.extensions);
        EXPECT_EQ(_sRender::wrap_table, c.table);
    }
    // The last case was GL_X, so wrap_table is the normal table at this point. Its entry 2 is
    // GL_CLAMP, where the mirror table has GL_CLAMP_TO_EDGE.
    EXPECT_EQ(_sRender::wrap_table[2], static_cast<uint32_t>(GL_CLAMP));
    EXPECT_EQ(_sRender::wrap_tableWithMirror[2], static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
}

TEST_F(GlhHelper, StringFeaturesAndTheAnisotropyMaximum) {
    // The flag is a pointer to member, so one loop can check a different field per row.
    // Anisotropic filtering needs both its extension and a maximum above 1: rows 1 to 3 take away
    // one or the other. For depth textures the ARB name counts, while the SGIX and EXT names
    // together do not.
    struct Case {
        const char* extensions;
        int32_t anisotropy;
        uint8_t qv::glh_helper::*flag;
        uint8_t on;
    } cases[] = {
        {"GL_EXT_texture_filter_anisotropic", 1, &qv::glh_helper::texture_filter_anisotropic, 0},
        {"GL_EXT_texture_filter_anisotropic", 8, &qv::glh_helper::texture_filter_anisotropic, 1},
        {"GL_X", 8, &qv::glh_helper::texture_filter_anisotropic, 0},
        {"GL_ATI_texture_float", 1, &qv::glh_helper::texture_float, 1},
        {"GL_ARB_texture_float", 1, &qv::glh_helper::texture_float, 1},
        {"GL_X", 1, &qv::glh_helper::texture_float, 0},
        {"GL_ARB_depth_texture", 1, &qv::glh_helper::depth_texture, 1},
        {"GL_SGIX_depth_texture GL_EXT_depth_texture", 1, &qv::glh_helper::depth_texture, 0},
        {"GL_ARB_fragment_shader", 1, &qv::glh_helper::fragment_shader, 1},
        {"GL_ARB_vertex_program", 1, &qv::glh_helper::vertex_program, 1},
        {"GL_EXT_shadow", 1, &qv::glh_helper::shadow, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extensions << " " << c.anisotropy);
        glspy::fakeInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, c.anisotropy);
        load("4.5", c.extensions);
        EXPECT_EQ(g_glh_helper.*c.flag, c.on);
    }
    // The last eight rows fake a maximum of 1 without the anisotropic extension, yet the 8 of the
    // earlier rows is still stored: a load without the extension leaves both fields alone.
    EXPECT_EQ(g_glh_helper.max_anisotropy, 8);
    EXPECT_EQ(g_glh_helper.max_anisotropy_float, 8.0f);
}

TEST_F(GlhHelper, EntryPointFeaturesNeedTheirExtensionOrACoreVersion) {
    // Extension names have to match as whole words: GL_ARB_shader_objects_x and
    // GL_EXT_polygon_offset_clamp do not switch on the feature whose name they begin with. Copy
    // texture comes with version 1.2 and multitexture with 1.3, the versions just below being off,
    // but shader objects stay off even at 4.5 without their extension. A version string with no
    // number in it gives no core feature.
    struct Case {
        const char* version;
        const char* extensions;
        glspy::Procs procs;
        uint8_t qv::glh_helper::*flag;
        uint8_t on;
    } cases[] = {
        {"4.5 Compatibility", "GL_X", glspy::Procs::Any, &qv::glh_helper::shader_objects, 0},
        {"4.5", "GL_ARB_shader_objects", glspy::Procs::Any, &qv::glh_helper::shader_objects, 1},
        {"4.5", "GL_ARB_shader_objects", glspy::Procs::Missing, &qv::glh_helper::shader_objects, 0},
        {"4.5", "GL_ARB_shader_objects_x", glspy::Procs::Any, &qv::glh_helper::shader_objects, 0},
        {"4.5", "GL_ARB_vertex_shader", glspy::Procs::Any, &qv::glh_helper::vertex_shader, 1},
        {"4.5", "GL_X", glspy::Procs::Any, &qv::glh_helper::framebuffer_object, 0},
        {"4.5", "GL_A GL_EXT_framebuffer_object GL_B", glspy::Procs::Any, &qv::glh_helper::framebuffer_object, 1},
        {"1.1", "GL_X", glspy::Procs::Any, &qv::glh_helper::copy_texture, 0},
        {"1.2", "GL_X", glspy::Procs::Any, &qv::glh_helper::copy_texture, 1},
        {"1.1", "GL_EXT_copy_texture", glspy::Procs::Any, &qv::glh_helper::copy_texture, 1},
        {"1.0", "GL_EXT_polygon_offset_clamp", glspy::Procs::Any, &qv::glh_helper::polygon_offset, 0},
        {"1.0", "GL_EXT_polygon_offset", glspy::Procs::Any, &qv::glh_helper::polygon_offset, 1},
        {"1.2", "GL_X", glspy::Procs::Any, &qv::glh_helper::multi_texture, 0},
        {"1.3", "GL_X", glspy::Procs::Any, &qv::glh_helper::multi_texture, 1},
        {"no version", "GL_X", glspy::Procs::Any, &qv::glh_helper::texture_object, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " / " << c.extensions << " / " << int(c.procs));
        load(c.version, c.extensions, c.procs);
        EXPECT_EQ(g_glh_helper.*c.flag, c.on);
    }
}

TEST_F(GlhHelper, AnEntryPointFoundOnlyUnderItsPlainNameCounts) {
    load("4.5", "GL_ARB_shader_objects GL_ARB_vertex_shader", glspy::Procs::PlainOnly);
    EXPECT_EQ(g_glh_helper.shader_objects, 1);
    EXPECT_EQ(g_glh_helper.vertex_shader, 1);
    EXPECT_NE(g_glh_helper.core[0], nullptr);  // glAccum

    // The second load finds no function at all and has to take back what the first one set: flags
    // return to 0 and the stored pointer to null.
    load("4.5", "GL_ARB_shader_objects GL_ARB_vertex_shader", glspy::Procs::Missing);
    EXPECT_EQ(g_glh_helper.shader_objects, 0);
    EXPECT_EQ(g_glh_helper.core[0], nullptr);

    // The slot starts out holding its own address, a known value that is not null, so a write
    // through it would show. A null slot and a null name both make the lookup return null.
    void* slot = &slot;
    EXPECT_EQ(qv::sGLH_GET_EXTPROC_notype(nullptr, "glAccum"), nullptr);
    EXPECT_EQ(qv::sGLH_GET_EXTPROC_notype(&slot, nullptr), nullptr);
    EXPECT_EQ(slot, &slot);  // a null name changes nothing
}

TEST_F(GlhHelper, TheTwoLightingSwitchesFollowTheirExtensions) {
    // The spy logs a call as text with its arguments in four-digit hex, so the expected entry is
    // built from the GL constants in that same form.
    const std::string colourControl = [] {
        char text[64];
        std::snprintf(text, sizeof text, "glLightModeli(0x%04X,0x%04X)", GL_LIGHT_MODEL_COLOR_CONTROL,
                      GL_SEPARATE_SPECULAR_COLOR);
        return std::string(text);
    }();
    glspy::fakeString(GL_VERSION, "4.5");
    glspy::fakeString(GL_EXTENSIONS, "GL_EXT_separate_specular_color GL_EXT_secondary_color");
    // Recording stays on across both loads. The take after the first load empties the log, so the
    // second take holds the calls of the second load alone.
    glspy::record(true);
    g_glh_helper.init_extensions();
    const std::vector<std::string> both = glspy::take();
    EXPECT_EQ(std::count(both.begin(), both.end(), colourControl), 1);
    EXPECT_NE(std::find(both.begin(), both.end(), "glEnable(0x8458)"), both.end());  // GL_COLOR_SUM

    glspy::fakeString(GL_EXTENSIONS, "GL_X");
    g_glh_helper.init_extensions();
    const std::vector<std::string> neither = glspy::take();
    EXPECT_EQ(std::count(neither.begin(), neither.end(), colourControl), 0);
    EXPECT_EQ(std::find(neither.begin(), neither.end(), "glEnable(0x8458)"), neither.end());
}

// Version 1.3 is enough for multitexture here, since the extension string names just the cube map.
// After term_extensions the flags still read 1, so a flag that is set does not prove that the
// helper is still running.
TEST_F(GlhHelper, TheUnitCountIsReadAndTheFlagsOutliveTheEnd) {
    glspy::fakeInteger(GL_MAX_TEXTURE_UNITS_ARB, 4);
    load("1.3", "GL_ARB_texture_cube_map");
    EXPECT_EQ(g_glh_helper.max_texture_units, 4);
    EXPECT_EQ(g_glh_helper.texture_cube_map, 1);
    g_glh_helper.term_extensions();
    EXPECT_EQ(g_glh_helper.multi_texture, 1);
    EXPECT_EQ(g_glh_helper.texture_cube_map, 1);
}

}  // namespace
