// Looks up the entry points of GL and GLX by name and decides which optional features the driver
// offers, leaving a table of function pointers and one flag per feature in two global objects.
// Constructing the GL object fills the GLX 1.3 slots; init_extensions then handles the GLX
// features, the core GL names and the GL features in that order, and needs a current context for
// its strings. The tables below drive it: each feature names its flag, its entry points and the
// test that turns it on. The slots of all GL features share one array, so the table's order fixes
// where each pointer lies. The macro must stand before the GL headers, because glext.h declares
// its prototypes only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "src/scene/GL/GlhHelper.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "src/scene/Debug.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/GlhUtil.h"
#include "src/system/WinProc.h"

namespace qv {

// The GLX slots are filled by the construction of the GL object, so the GLX
// object is defined first.
glh_helper_glx g_glh_helper_glx;
// Objects of one file are destroyed in reverse order of definition, so the destructor of this one
// still finds the GLX object alive when it clears the slots there.
glh_helper g_glh_helper;

namespace {

// The position of a name is its slot: core[0] holds glAccum, core[1] glAlphaFunc. A name inserted
// in the middle moves all the slots after it.
constexpr const char* kCoreNames[] = {
    "glAccum", "glAlphaFunc", "glBegin", "glBitmap", "glBlendFunc", "glCallList", "glClear", "glClearAccum",
    "glClearColor", "glClearDepth", "glClearIndex", "glClearStencil", "glClipPlane", "glColor3b", "glColor3bv",
    "glColor3d", "glColor3dv", "glColor3f", "glColor3fv", "glColor3i", "glColor3iv", "glColor3s", "glColor3sv",
    "glColor3ub", "glColor3ubv", "glColor3ui", "glColor3uiv", "glColor3us", "glColor3usv", "glColor4b",
    "glColor4bv", "glColor4d", "glColor4dv", "glColor4f", "glColor4fv", "glColor4i", "glColor4iv", "glColor4s",
    "glColor4sv", "glColor4ub", "glColor4ubv", "glColor4ui", "glColor4uiv", "glColor4us", "glColor4usv",
    "glColorMask", "glColorMaterial", "glCopyPixels", "glCullFace", "glDeleteLists", "glDepthFunc", "glDepthMask",
    "glDepthRange", "glDisable", "glDisableClientState", "glDrawBuffer", "glDrawElements", "glDrawPixels",
    "glEdgeFlag", "glEdgeFlagv", "glEnable", "glEnableClientState", "glEnd", "glEndList", "glEvalCoord1d",
    "glEvalCoord1dv", "glEvalCoord1f", "glEvalCoord1fv", "glEvalCoord2d", "glEvalCoord2dv", "glEvalCoord2f",
    "glEvalCoord2fv", "glEvalMesh1", "glEvalMesh2", "glEvalPoint1", "glEvalPoint2", "glFeedBackBuffer", "glFinish",
    "glFlush", "glFogf", "glFogfv", "glFogi", "glFogiv", "glFrontFace", "glFrustum", "glGenLists", "glGetBooleanv",
    "glGetClipPlane", "glGetDoublev", "glGetError", "glGetFloatv", "glGetIntegerv", "glGetLightfv", "glGetLightiv",
    "glGetMapdv", "glGetMapfv", "glGetMapiv", "glGetMaterialfv", "glGetMaterialiv", "glGetPixelMapfv",
    "glGetPixelMapuiv", "glGetPixelMapusv", "glGetPolygonStipple", "glGetString", "glGetTexEnvfv", "glGetTexEnviv",
    "glGetTexGendv", "glGetTexGenfv", "glGetTexGeniv", "glGetTexImage", "glGetTexLevelParameterfv",
    "glGetTexLevelParameteriv", "glGetTexParameterfv", "glGetTexParameteriv", "glHint", "glIndexMask", "glIndexd",
    "glIndexdv", "glIndexf", "glIndexfv", "glIndexi", "glIndexiv", "glIndexs", "glIndexsv", "glIndexub",
    "glIndexubv", "glInitNames", "glInterleavedArrays", "glIsEnabled", "glIsList", "glLightModelf",
    "glLightModelfv", "glLightModeli", "glLightModeliv", "glLightf", "glLightfv", "glLighti", "glLightiv",
    "glLineStipple", "glLineWidth", "glListBase", "glLoadIdentity", "glLoadMatrixd", "glLoadMatrixf", "glLoadName",
    "glLogicOp", "glMap1d", "glMap1f", "glMap2d", "glMap2f", "glMapGrid1d", "glMapGrid1f", "glMapGrid2d",
    "glMapGrid2f", "glMaterialf", "glMaterialfv", "glMateriali", "glMaterialiv", "glMatrixMode", "glMultMatrixd",
    "glMultMatrixf", "glNewList", "glNormal3b", "glNormal3bv", "glNormal3d", "glNormal3dv", "glNormal3f",
    "glNormal3fv", "glNormal3i", "glNormal3iv", "glNormal3s", "glNormal3sv", "glOrtho", "glPassThrough",
    "glPixelMapfv", "glPixelMapuiv", "glPixelMapusv", "glPixelStoref", "glPixelStorei", "glPixelTransferf",
    "glPixelTransferi", "glPixelZoom", "glPointSize", "glPolygonMode", "glPolygonStipple", "glPopAttrib",
    "glPopClientAttrib", "glPopMatrix", "glPopName", "glPushAttrib", "glPushClientAttrib", "glPushMatrix",
    "glPushName", "glRasterPos2d", "glRasterPos2dv", "glRasterPos2f", "glRasterPos2fv", "glRasterPos2i",
    "glRasterPos2iv", "glRasterPos2s", "glRasterPos2sv", "glRasterPos3d", "glRasterPos3dv", "glRasterPos3f",
    "glRasterPos3fv", "glRasterPos3i", "glRasterPos3iv", "glRasterPos3s", "glRasterPos3sv", "glRasterPos4d",
    "glRasterPos4dv", "glRasterPos4f", "glRasterPos4fv", "glRasterPos4i", "glRasterPos4iv", "glRasterPos4s",
    "glRasterPos4sv", "glReadBuffer", "glReadPixels", "glRectd", "glRectdv", "glRectf", "glRectfv", "glRecti",
    "glRectiv", "glRects", "glRectsv", "glRenderMode", "glRotated", "glRotatef", "glScaled", "glScalef",
    "glScissor", "glSelectBuffer", "glShadeModel", "glStencilFunc", "glStencilMask", "glStencilOp", "glTexCoord1d",
    "glTexCoord1dv", "glTexCoord1f", "glTexCoord1fv", "glTexCoord1i", "glTexCoord1iv", "glTexCoord1s",
    "glTexCoord1sv", "glTexCoord2d", "glTexCoord2dv", "glTexCoord2f", "glTexCoord2fv", "glTexCoord2i",
    "glTexCoord2iv", "glTexCoord2s", "glTexCoord2sv", "glTexCoord3d", "glTexCoord3dv", "glTexCoord3f",
    "glTexCoord3fv", "glTexCoord3i", "glTexCoord3iv", "glTexCoord3s", "glTexCoord3sv", "glTexCoord4d",
    "glTexCoord4dv", "glTexCoord4f", "glTexCoord4fv", "glTexCoord4i", "glTexCoord4iv", "glTexCoord4s",
    "glTexCoord4sv", "glTexEnvf", "glTexEnvfv", "glTexEnvi", "glTexEnviv", "glTexGend", "glTexGendv", "glTexGenf",
    "glTexGenfv", "glTexGeni", "glTexGeniv", "glTexImage1D", "glTexImage2D", "glTexParameterf", "glTexParameterfv",
    "glTexParameteri", "glTexParameteriv", "glTexSubImage1D", "glTexSubImage2D", "glTranslated", "glTranslatef",
    "glVertex2d", "glVertex2dv", "glVertex2f", "glVertex2fv", "glVertex2i", "glVertex2iv", "glVertex2s",
    "glVertex2sv", "glVertex3d", "glVertex3dv", "glVertex3f", "glVertex3fv", "glVertex3i", "glVertex3iv",
    "glVertex3s", "glVertex3sv", "glVertex4d", "glVertex4dv", "glVertex4f", "glVertex4fv", "glVertex4i",
    "glVertex4iv", "glVertex4s", "glVertex4sv", "glViewport",
};
// Without a string test, the feature needs every one of these names to be found, so a single miss
// turns window_pos off.
constexpr const char* kWindowPosNames[] = {
    "glWindowPos2d", "glWindowPos2dv", "glWindowPos2f", "glWindowPos2fv", "glWindowPos2i", "glWindowPos2iv",
    "glWindowPos2s", "glWindowPos2sv", "glWindowPos3d", "glWindowPos3dv", "glWindowPos3f", "glWindowPos3fv",
    "glWindowPos3i", "glWindowPos3iv", "glWindowPos3s", "glWindowPos3sv",
};
// Fetched whether or not GL_ARB_vertex_program is listed, and a miss here does not turn the
// feature off. fragment_program has no list of its own, since that extension works through the
// same program calls.
constexpr const char* kVertexProgramNames[] = {
    "glVertexAttrib1s", "glVertexAttrib1f", "glVertexAttrib1d", "glVertexAttrib2s", "glVertexAttrib2f",
    "glVertexAttrib2d", "glVertexAttrib3s", "glVertexAttrib3f", "glVertexAttrib3d", "glVertexAttrib4s",
    "glVertexAttrib4f", "glVertexAttrib4d", "glVertexAttrib4NubARB", "glVertexAttrib1sv", "glVertexAttrib1fv",
    "glVertexAttrib1dv", "glVertexAttrib2sv", "glVertexAttrib2fv", "glVertexAttrib2dv", "glVertexAttrib3sv",
    "glVertexAttrib3fv", "glVertexAttrib3dv", "glVertexAttrib4bv", "glVertexAttrib4sv", "glVertexAttrib4iv",
    "glVertexAttrib4ubv", "glVertexAttrib4usv", "glVertexAttrib4uiv", "glVertexAttrib4fv", "glVertexAttrib4dv",
    "glVertexAttrib4Nbv", "glVertexAttrib4Nsv", "glVertexAttrib4Niv", "glVertexAttrib4Nubv", "glVertexAttrib4Nusv",
    "glVertexAttrib4Nuiv", "glVertexAttribPointer", "glEnableVertexAttribArray", "glDisableVertexAttribArray",
    "glProgramString", "glBindProgram", "glDeletePrograms", "glGenProgramsARB", "glProgramEnvParameter4d",
    "glProgramEnvParameter4dv", "glProgramEnvParameter4f", "glProgramEnvParameter4fv", "glProgramLocalParameter4d",
    "glProgramLocalParameter4dv", "glProgramLocalParameter4f", "glProgramLocalParameter4fv",
    "glGetProgramEnvParameterdv", "glGetProgramEnvParameterfv", "glGetProgramLocalParameterdv",
    "glGetProgramLocalParameterfv", "glGetProgramiv", "glGetProgramString", "glGetVertexAttribdv",
    "glGetVertexAttribfv", "glGetVertexAttribiv", "glGetVertexAttribPointerv", "glIsProgram",
};
// Pixel buffers are bound and filled through these calls as well, which is why pixel_buffer_object
// below carries no names.
constexpr const char* kVertexBufferObjectNames[] = {
    "glBindBuffer", "glDeleteBuffers", "glGenBuffers", "glIsBuffer", "glBufferData", "glBufferSubData",
    "glGetBufferSubData", "glMapBuffer", "glUnmapBuffer", "glGetBufferParameteriv", "glGetBufferPointerv",
};
constexpr const char* kOcclusionQueryNames[] = {
    "glGenQueries", "glDeleteQueries", "glIsQuery", "glBeginQuery", "glEndQuery", "glGetQueryiv",
    "glGetQueryObjectiv", "glGetQueryObjectuiv",
};
// These belong to the ARB form of shaders, with object handles and glUseProgramObject. The
// feature's core version is 0, so a high GL version alone never turns it on.
constexpr const char* kShaderObjectNames[] = {
    "glDeleteObject", "glGetHandle", "glDetachObject", "glCreateShaderObject", "glShaderSource", "glCompileShader",
    "glCreateProgramObject", "glAttachObject", "glLinkProgram", "glUseProgramObject", "glValidateProgram",
    "glUniform1f", "glUniform2f", "glUniform3f", "glUniform4f", "glUniform1i", "glUniform2i", "glUniform3i",
    "glUniform4i", "glUniform1fv", "glUniform2fv", "glUniform3fv", "glUniform4fv", "glUniform1iv", "glUniform2iv",
    "glUniform3iv", "glUniform4iv", "glUniformMatrix2fv", "glUniformMatrix3fv", "glUniformMatrix4fv",
    "glGetObjectParameterfv", "glGetObjectParameteriv", "glGetInfoLog", "glGetAttachedObjects",
    "glGetUniformLocation", "glGetActiveUniform", "glGetUniformfv", "glGetUniformiv", "glGetShaderSource",
};
constexpr const char* kFramebufferObjectNames[] = {
    "glIsRenderbuffer", "glBindRenderbuffer", "glDeleteRenderbuffers", "glGenRenderbuffers",
    "glRenderbufferStorage", "glGetRenderbufferParameteriv", "glIsFramebuffer", "glBindFramebuffer",
    "glDeleteFramebuffers", "glGenFramebuffers", "glCheckFramebufferStatus", "glFramebufferTexture1D",
    "glFramebufferTexture2D", "glFramebufferTexture3D", "glFramebufferRenderbuffer",
    "glGetFramebufferAttachmentParameteriv", "glGenerateMipmap",
};
constexpr const char* kFenceNames[] = {
    "glDeleteFencesNV", "glGenFencesNV", "glIsFenceNV", "glTestFenceNV", "glGetFenceivNV", "glFinishFenceNV",
    "glSetFenceNV",
};
// Slot order of glx13. These names are asked for exactly as written, without the suffixes tried
// for the GL names, and no flag depends on them.
constexpr const char* kGlx13Names[] = {
    "glXChooseVisual", "glXCopyContext",
    "glXCreateContext", "glXCreateGLXPixmap", "glXDestroyContext", "glXDestroyGLXPixmap", "glXGetConfig",
    "glXGetCurrentContext", "glXGetCurrentDrawable", "glXIsDirect", "glXMakeCurrent", "glXQueryExtension",
    "glXQueryVersion", "glXSwapBuffers", "glXWaitGL", "glXWaitX", "glXGetClientString", "glXQueryServerString",
    "glXQueryExtensionsString", "glXGetFBConfigs", "glXChooseFBConfig", "glXGetFBConfigAttrib",
    "glXGetVisualFromFBConfig", "glXCreateWindow", "glXDestroyWindow", "glXCreatePixmap", "glXDestroyPixmap",
    "glXCreatePbuffer", "glXDestroyPbuffer", "glXQueryDrawable", "glXCreateNewContext", "glXMakeContextCurrent",
    "glXGetCurrentReadDrawable", "glXGetCurrentDisplay", "glXQueryContext", "glXSelectEvent", "glXGetSelectedEvent",
};

// The first feature of the table, so its six slots are procs[0] to procs[5]. term_extensions
// clears as many as this list is long.
constexpr const char* kTextureObjectNames[] = {"glAreTexturesResident", "glBindTexture", "glDeleteTextures",
                                           "glGenTextures",         "glIsTexture",   "glPrioritizeTextures"};
constexpr const char* kBlendColorNames[] = {"glBlendColor"};
constexpr const char* kPolygonOffsetNames[] = {"glPolygonOffset"};
constexpr const char* kBlendMinmaxNames[] = {"glBlendEquation"};
constexpr const char* kDrawRangeElementsNames[] = {"glDrawRangeElements"};
// The order matters beyond the slots: term_extensions clears the first three by position, so
// moving a name changes which pointers are cleared.
constexpr const char* kMultiTextureNames[] = {"glActiveTexture", "glClientActiveTexture", "glMultiTexCoord2fv",
                                          "glMultiTexCoord3f"};
constexpr const char* kTransposeMatrixNames[] = {"glLoadTransposeMatrixf", "glLoadTransposeMatrixd",
                                             "glMultTransposeMatrixf", "glMultTransposeMatrixd"};
constexpr const char* kMultisampleNames[] = {"glSampleCoverage"};
// term_extensions takes the length from this list, so a name added here is cleared there without
// further change.
constexpr const char* kTextureCompressionNames[] = {
    "glCompressedTexImage3D",    "glCompressedTexImage2D",    "glCompressedTexImage1D", "glCompressedTexSubImage3D",
    "glCompressedTexSubImage2D", "glCompressedTexSubImage1D", "glGetCompressedTexImage"};
constexpr const char* kPointParametersNames[] = {"glPointParameterf", "glPointParameterfv"};
constexpr const char* kBlendFuncSeparateNames[] = {"glBlendFuncSeparate"};
constexpr const char* kVertexShaderNames[] = {"glBindAttribLocation", "glGetActiveAttrib", "glGetAttribLocation"};
constexpr const char* kDrawBuffersNames[] = {"glDrawBuffers"};
constexpr const char* kColorBufferFloatNames[] = {"glClampColor"};
constexpr const char* kCopyTextureNames[] = {"glCopyTexImage1D", "glCopyTexImage2D", "glCopyTexSubImage1D",
                                         "glCopyTexSubImage2D", "glCopyTexSubImage3D"};
constexpr const char* kVertexArrayNames[] = {"glArrayElement",  "glColorPointer",  "glDrawArrays",
                                         "glEdgeFlagPointer", "glGetPointerv", "glIndexPointer",
                                         "glNormalPointer", "glTexCoordPointer", "glVertexPointer"};
constexpr const char* kSwapControlNames[] = {"glXSwapIntervalSGI"};
constexpr const char* kVideoSyncNames[] = {"glXGetVideoSyncSGI", "glXWaitVideoSyncSGI"};
constexpr const char* kFbconfigNames[] = {"glXGetFBConfigAttribSGIX",       "glXChooseFBConfigSGIX",
                                      "glXCreateGLXPixmapWithConfigSGIX", "glXCreateContextWithConfigSGIX",
                                      "glXGetVisualFromFBConfigSGIX",   "glXGetFBConfigFromVisualSGIX"};
constexpr const char* kPbufferNames[] = {"glXCreateGLXPbufferSGIX", "glXDestroyGLXPbufferSGIX", "glXQueryGLXPbufferSGIX",
                                     "glXSelectEventSGIX", "glXGetSelectedEventSGIX"};

// Takes the array by reference, so the length comes from the type at compile time and a plain
// pointer does not compile.
template <size_t N>
constexpr uint32_t countOf(const char* const (&)[N]) {
    return static_cast<uint32_t>(N);
}
// Catches a name added or dropped without changing the size of core, which init_extensions fills
// up to kCoreCount. It checks the number only, not the order.
static_assert(countOf(kCoreNames) == glh_helper::kCoreCount);
// The same guard for create_glx, which reads kGlx13Count names from the list.
static_assert(countOf(kGlx13Names) == glh_helper_glx::kGlx13Count);

// One feature of the GL object. A feature with string tests is on when one
// of them is found (its entry points, if any, are fetched afterwards and
// not tested). A feature without is on when all its entry points are found
// and, since the lookup answers any name, its extension is listed or the
// context's GL version (major x 10 + minor) has it in the core.
struct Feature {
    // Serves the console lines only; nothing is looked up by it.
    const char* name;
    // A pointer to member, so the table can be constant and tied to no object. The flag is reached
    // with this->*f.flag, and comparing it also tells one feature from another where a feature
    // needs extra work.
    uint8_t glh_helper::*flag;
    // Null together with a procCount of 0 for a feature that is only a matter of strings; fetchAll
    // then reads neither names nor slots.
    const char* const* procs;
    uint32_t procCount;
    // A non-null first entry selects the string test; either string is enough. The second may stay
    // null and then never matches.
    const char* strings[2];
    // Looked at only when strings[0] is null, and then as a whole entry of the extension string.
    const char* extension;
    // 14 stands for GL 1.4. 0 means that no version counts and the extension itself must be
    // listed.
    int coreVersion;
};

// Gives the list and its length from one argument, so the two cannot disagree in an entry.
#define FEATURE_PROCS(list) list, countOf(list)
// The order lays out procs: each feature's slots follow those of the features before it. Moving an
// entry or lengthening a list shifts the later ones, which init_extensions and procOffset both
// follow because they add up the same counts.
constexpr Feature kFeatures[] = {
    {"texture_object", &glh_helper::texture_object, FEATURE_PROCS(kTextureObjectNames), {}, "GL_EXT_texture_object", 11},
    {"blend_color", &glh_helper::blend_color, FEATURE_PROCS(kBlendColorNames), {}, "GL_EXT_blend_color", 14},
    {"polygon_offset", &glh_helper::polygon_offset, FEATURE_PROCS(kPolygonOffsetNames), {}, "GL_EXT_polygon_offset", 11},
    {"texture_lod", &glh_helper::texture_lod, nullptr, 0, {"GL_SGIS_texture_lod"}, nullptr, 0},
    {"blend_minmax", &glh_helper::blend_minmax, FEATURE_PROCS(kBlendMinmaxNames), {}, "GL_EXT_blend_minmax", 14},
    {"draw_range_elements", &glh_helper::draw_range_elements, FEATURE_PROCS(kDrawRangeElementsNames), {},
     "GL_EXT_draw_range_elements", 12},
    {"multi_texture", &glh_helper::multi_texture, FEATURE_PROCS(kMultiTextureNames), {}, "GL_ARB_multitexture", 13},
    {"transpose_matrix", &glh_helper::transpose_matrix, FEATURE_PROCS(kTransposeMatrixNames), {},
     "GL_ARB_transpose_matrix", 13},
    {"multisample", &glh_helper::multisample, FEATURE_PROCS(kMultisampleNames), {}, "GL_ARB_multisample", 13},
    {"texture_env_add", &glh_helper::texture_env_add, nullptr, 0, {"GL_ARB_texture_env_add", "GL_EXT_texture_env_add"},
     nullptr, 0},
    {"texture_cube_map", &glh_helper::texture_cube_map, nullptr, 0,
     {"GL_ARB_texture_cube_map", "GL_EXT_texture_cube_map"}, nullptr, 0},
    {"texture_compression", &glh_helper::texture_compression, FEATURE_PROCS(kTextureCompressionNames), {},
     "GL_ARB_texture_compression", 13},
    {"point_parameters", &glh_helper::point_parameters, FEATURE_PROCS(kPointParametersNames), {},
     "GL_ARB_point_parameters", 14},
    {"texture_env_combine", &glh_helper::texture_env_combine, nullptr, 0,
     {"GL_ARB_texture_env_combine", "GL_EXT_texture_env_combine"}, nullptr, 0},
    {"texture_env_crossbar", &glh_helper::texture_env_crossbar, nullptr, 0,
     {"GL_ARB_texture_env_crossbar", "GL_EXT_texture_env_crossbar"}, nullptr, 0},
    {"depth_texture", &glh_helper::depth_texture, nullptr, 0, {"GL_ARB_depth_texture"}, nullptr, 0},
    {"shadow", &glh_helper::shadow, nullptr, 0, {"GL_ARB_shadow", "GL_EXT_shadow"}, nullptr, 0},
    {"blend_func_separate", &glh_helper::blend_func_separate, FEATURE_PROCS(kBlendFuncSeparateNames), {},
     "GL_EXT_blend_func_separate", 14},
    {"window_pos", &glh_helper::window_pos, FEATURE_PROCS(kWindowPosNames), {}, "GL_ARB_window_pos", 14},
    {"vertex_program", &glh_helper::vertex_program, FEATURE_PROCS(kVertexProgramNames), {"GL_ARB_vertex_program"},
     nullptr, 0},
    {"fragment_program", &glh_helper::fragment_program, nullptr, 0, {"GL_ARB_fragment_program"}, nullptr, 0},
    {"vertex_buffer_object", &glh_helper::vertex_buffer_object, FEATURE_PROCS(kVertexBufferObjectNames), {},
     "GL_ARB_vertex_buffer_object", 15},
    {"occlusion_query", &glh_helper::occlusion_query, FEATURE_PROCS(kOcclusionQueryNames), {},
     "GL_ARB_occlusion_query", 15},
    {"shader_objects", &glh_helper::shader_objects, FEATURE_PROCS(kShaderObjectNames), {}, "GL_ARB_shader_objects", 0},
    {"vertex_shader", &glh_helper::vertex_shader, FEATURE_PROCS(kVertexShaderNames), {}, "GL_ARB_vertex_shader", 0},
    {"fragment_shader", &glh_helper::fragment_shader, nullptr, 0, {"GL_ARB_fragment_shader"}, nullptr, 0},
    {"texture_non_power_of_two", &glh_helper::texture_non_power_of_two, nullptr, 0,
     {"GL_ARB_texture_non_power_of_two"}, nullptr, 0},
    {"point_sprite", &glh_helper::point_sprite, nullptr, 0, {"GL_ARB_point_sprite"}, nullptr, 0},
    {"fragment_program_shadow", &glh_helper::fragment_program_shadow, nullptr, 0,
     {"GL_ARB_fragment_program_shadow"}, nullptr, 0},
    {"draw_buffers", &glh_helper::draw_buffers, FEATURE_PROCS(kDrawBuffersNames), {}, "GL_ARB_draw_buffers", 20},
    {"texture_rectangle", &glh_helper::texture_rectangle, nullptr, 0, {"GL_ARB_texture_rectangle"}, nullptr, 0},
    {"color_buffer_float", &glh_helper::color_buffer_float, FEATURE_PROCS(kColorBufferFloatNames), {},
     "GL_ARB_color_buffer_float", 30},
    {"half_float_pixel", &glh_helper::half_float_pixel, nullptr, 0, {"GL_ARB_half_float_pixel"}, nullptr, 0},
    {"texture_float", &glh_helper::texture_float, nullptr, 0, {"GL_ARB_texture_float", "GL_ATI_texture_float"},
     nullptr, 0},
    {"pixel_buffer_object", &glh_helper::pixel_buffer_object, nullptr, 0,
     {"GL_ARB_pixel_buffer_object", "GL_EXT_pixel_buffer_object"}, nullptr, 0},
    {"abgr", &glh_helper::abgr, nullptr, 0, {"GL_EXT_abgr"}, nullptr, 0},
    {"copy_texture", &glh_helper::copy_texture, FEATURE_PROCS(kCopyTextureNames), {}, "GL_EXT_copy_texture", 12},
    {"vertex_array", &glh_helper::vertex_array, FEATURE_PROCS(kVertexArrayNames), {}, "GL_EXT_vertex_array", 11},
    {"texture_filter_anisotropic", &glh_helper::texture_filter_anisotropic, nullptr, 0,
     {"GL_EXT_texture_filter_anisotropic"}, nullptr, 0},
    {"framebuffer_object", &glh_helper::framebuffer_object, FEATURE_PROCS(kFramebufferObjectNames), {},
     "GL_EXT_framebuffer_object", 0},
    {"NV_texture_env_combine4", &glh_helper::NV_texture_env_combine4, nullptr, 0, {"GL_NV_texture_env_combine4"},
     nullptr, 0},
    {"NV_fence", &glh_helper::NV_fence, FEATURE_PROCS(kFenceNames), {}, "GL_NV_fence", 0},
    {"NV_multisample_filter_hint", &glh_helper::NV_multisample_filter_hint, nullptr, 0,
     {"GL_NV_multisample_filter_hint"}, nullptr, 0},
    {"ATI_texture_env_combine3", &glh_helper::ATI_texture_env_combine3, nullptr, 0, {"GL_ATI_texture_env_combine3"},
     nullptr, 0},
};
#undef FEATURE_PROCS

// Evaluated by the compiler for the check below, so a list that grows too long stops the build.
constexpr uint32_t featureProcTotal() {
    uint32_t n = 0;
    for (const Feature& f : kFeatures) n += f.procCount;
    return n;
}
// init_extensions writes one slot for each listed name without testing the bound, so procs must
// have room for them all.
static_assert(featureProcTotal() <= glh_helper::kFeatureProcCount);

// The first slot of a feature's entry points in glh_helper::procs.
uint32_t procOffset(uint8_t glh_helper::*flag) {
    // Adds the counts of the entries before the wanted one. For multi_texture that is 6 + 1 + 1 +
    // 0 + 1 + 1 = 10, so its slots start at procs[10]; texture_compression follows at 10 + 4 + 4 +
    // 1 = 19. A flag that is not in the table would give the total, which is the first slot of no
    // feature.
    uint32_t offset = 0;
    for (const Feature& f : kFeatures) {
        if (f.flag == flag) break;
        offset += f.procCount;
    }
    return offset;
}

// Null on either side counts as not found. A feature's empty second string and an extension string
// the driver did not give can therefore be passed in untested.
bool contains(const char* list, const char* text) {
    return list != nullptr && text != nullptr && std::strstr(list, text) != nullptr;
}

// name as a whole blank-separated entry of list.
bool listsName(const char* list, const char* name) {
    if (list == nullptr || name == nullptr) return false;
    const size_t n = std::strlen(name);
    // Stepping over a rejected hit by its whole length loses nothing: the names hold no blank, so
    // no new entry can start inside the hit.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        // The comparison with list comes first, so p[-1] is never read before the start of the
        // text.
        const bool startOk = p == list || p[-1] == ' ';
        // Reading p[n] stays within the text: the hit covers n characters, and at worst the
        // terminator follows. In "GL_EXT_texture3D GL_EXT_texture" the search for GL_EXT_texture
        // rejects the first hit at the 3 and accepts the second at the end.
        const bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

// "major.minor..." as major x 10 + minor (a minor above 9 counts as 9); 0
// when it does not read. The driver's text is read digit by digit, within
// bounds.
int versionOf(const char* text) {
    // "2.1 Mesa" gives 21, "4.6.0" gives 46 and "1.10" gives 19. Text that starts with a letter
    // gives 0, and then no feature passes by its core version.
    if (text == nullptr) return 0;
    // text is captured by reference, so each call moves it past the digits read and the next step
    // goes on from there.
    auto number = [&text](int* value) {
        if (*text < '0' || *text > '9') return false;
        *value = 0;
        for (; *text >= '0' && *text <= '9'; ++text) {
            // Once the value has reached 100000 further digits are skipped but still consumed. The
            // largest result is 999999, so the multiplication by 10 below cannot overflow an int.
            if (*value < 100000) *value = *value * 10 + (*text - '0');
        }
        return true;
    };
    int major = 0, minor = 0;
    // The order of the tests carries the parse: major, point, minor. If the text ends after the
    // major number, the step past its terminator does no harm, because the failed comparison
    // returns before text is read again.
    if (!number(&major) || *text++ != '.' || !number(&minor)) return 0;
    return major * 10 + (minor > 9 ? 9 : minor);
}

// A query can give null, for instance without a display or a context, and null must not reach a
// %s.
const char* orNull(const char* text) { return text != nullptr ? text : "NULL"; }
const char* orNull(const GLubyte* text) { return orNull(reinterpret_cast<const char*>(text)); }

// All entry points of a list fetched into slots; true when every one was
// found.
bool fetchAll(void** slots, const char* const* names, uint32_t count) {
    bool all = true;
    // The fetch stands left of &&, so it runs for every name even after a miss. The other way
    // round, the first miss would leave the remaining slots with whatever they held before.
    for (uint32_t i = 0; i < count; ++i) all = sGLH_GET_EXTPROC_notype(&slots[i], names[i]) != nullptr && all;
    // An empty list counts as complete.
    return all;
}

void printList(const char* title, const char* list) {
    _sDebug::putConsole("%s", title);
    // With no list only the title appears, which still shows that the query was made.
    if (list != nullptr) sGetGLU()->putConsoleSeparate(list, ' ');
}

// The GLX features, decided like the GL ones against the display's GLX
// extension string.
struct GlxFeature {
    const char* name;
    // As in Feature, tied to no object and applied to the one being initialised.
    uint8_t glh_helper_glx::*flag;
    // Each GLX feature has an array of its own in the object, where the GL features share one. The
    // arrays differ in length and so in type, and a small function that returns the first slot
    // lets one table cover them.
    void** (*slots)(glh_helper_glx&);
    const char* const* procs;
    uint32_t procCount;
    // Must be listed as a whole entry in addition to all names being found; there is no core
    // version to stand in for it.
    const char* extension;
};

const GlxFeature kGlxFeatures[] = {
    {"swap_control", &glh_helper_glx::swap_control, [](glh_helper_glx& g) { return g.swap_control_procs; },
     kSwapControlNames, countOf(kSwapControlNames), "GLX_SGI_swap_control"},
    {"video_sync", &glh_helper_glx::video_sync, [](glh_helper_glx& g) { return g.video_sync_procs; },
     kVideoSyncNames, countOf(kVideoSyncNames), "GLX_SGI_video_sync"},
    {"fbconfig", &glh_helper_glx::fbconfig, [](glh_helper_glx& g) { return g.fbconfig_procs; }, kFbconfigNames,
     countOf(kFbconfigNames), "GLX_SGIX_fbconfig"},
    {"pbuffer", &glh_helper_glx::pbuffer, [](glh_helper_glx& g) { return g.pbuffer_procs; }, kPbufferNames,
     countOf(kPbufferNames), "GLX_SGIX_pbuffer"},
};

}  // namespace

// Tries the name with ARB, then with EXT, then as given, and keeps the first address that is not
// null: glBindBuffer is first asked for as glBindBufferARB. The address goes into the slot and is
// also returned. A total miss writes null to the slot, so nothing from an earlier run survives. A
// non-null result does not prove support, which is why the features are also tested against the
// extension string or the version.
void* sGLH_GET_EXTPROC_notype(void** slot, const char* name) {
    if (slot == nullptr || name == nullptr) return nullptr;
    char text[128];
    for (const char* suffix : {"ARB", "EXT", ""}) {
        // snprintf returns the length the whole text needs, so 128 or more means it was cut. A cut
        // name would ask for a different function and is passed over; with a three-letter suffix,
        // names of up to 124 characters fit.
        if (std::snprintf(text, sizeof text, "%s%s", name, suffix) >= static_cast<int>(sizeof text)) continue;
        void* proc = reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(text)));
        if (proc != nullptr) {
            *slot = proc;
            return proc;
        }
    }
    *slot = nullptr;
    _sDebug::putConsole(" %s: now found.", name);
    return nullptr;
}

// ---- GLX ------------------------------------------------------------------

void glh_helper_glx::create_glx() {
    // Runs while the globals are constructed, before a display or a context need exist;
    // glXGetProcAddressARB requires neither. A name that is not found leaves null without a
    // message.
    for (uint32_t i = 0; i < kGlx13Count; ++i) {
        glx13[i] = reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(kGlx13Names[i])));
    }
}

void glh_helper_glx::destroy_glx() {
    // The loop variable is a reference to the pointer, so the slot itself is cleared and not a
    // copy.
    for (void*& slot : glx13) slot = nullptr;
}

// May be run again: every flag is reset and every slot rewritten. With no display all strings stay
// null, so every GLX feature ends up off although its slots are still fetched.
void glh_helper_glx::init_glx_extensions() {
    const char* serverVendor = nullptr;
    const char* serverVersion = nullptr;
    const char* serverExtensions = nullptr;
    const char* clientVendor = nullptr;
    const char* clientVersion = nullptr;
    const char* clientExtensions = nullptr;
    const char* extensions = nullptr;
    if (g_pDisplay != nullptr) {
        serverVendor = glXQueryServerString(g_pDisplay, g_Screen, GLX_VENDOR);
        serverVersion = glXQueryServerString(g_pDisplay, g_Screen, GLX_VERSION);
        serverExtensions = glXQueryServerString(g_pDisplay, g_Screen, GLX_EXTENSIONS);
        clientVendor = glXGetClientString(g_pDisplay, GLX_VENDOR);
        clientVersion = glXGetClientString(g_pDisplay, GLX_VERSION);
        clientExtensions = glXGetClientString(g_pDisplay, GLX_EXTENSIONS);
        // This string names what client and server support together on this connection. Only it
        // decides the features; the separate server and client strings above are just printed.
        extensions = glXQueryExtensionsString(g_pDisplay, g_Screen);
    }
    _sDebug::putConsole("OpenGL Server Vendor   string:\n  %s", orNull(serverVendor));
    _sDebug::putConsole("OpenGL Server Version  string:\n  %s", orNull(serverVersion));
    printList("OpenGL Server EXT string:", serverExtensions);
    _sDebug::putConsole("OpenGL Client Vendor   string:\n  %s", orNull(clientVendor));
    _sDebug::putConsole("OpenGL Client Version  string:\n  %s", orNull(clientVersion));
    printList("OpenGL Client EXT string:", clientExtensions);
    printList("OpenGL EXT string(GLX):", extensions);

    for (const GlxFeature& f : kGlxFeatures) {
        this->*f.flag = 0;
        // Fetched before the extension is tested, so a slot can be filled while the feature is
        // off. The flag, not the pointer, tells whether a feature may be used.
        const bool found = fetchAll(f.slots(*this), f.procs, f.procCount);
        if (found && listsName(extensions, f.extension)) {
            this->*f.flag = 1;
        } else {
            _sDebug::putConsole("%s: not found", f.name);
        }
    }
}

void glh_helper_glx::term_glx_extensions() {}

// ---- GL -------------------------------------------------------------------

glh_helper::glh_helper() { g_glh_helper_glx.create_glx(); }

glh_helper::~glh_helper() { g_glh_helper_glx.destroy_glx(); }

// The steps build on each other: the version and the extension string must be read before the loop
// over the features, and the settings after the loop use its flags or that string.
void glh_helper::init_extensions() {
    g_glh_helper_glx.init_glx_extensions();

    // The result is not looked at. A missing core function leaves a null slot and a line on the
    // console but turns no feature off.
    for (uint32_t i = 0; i < kCoreCount; ++i) sGLH_GET_EXTPROC_notype(&core[i], kCoreNames[i]);

    const GLubyte* version = glGetString(GL_VERSION);
    _sDebug::putConsole("OpenGL Vendor   string:\n  %s", orNull(glGetString(GL_VENDOR)));
    _sDebug::putConsole("OpenGL Renderer string:\n  %s", orNull(glGetString(GL_RENDERER)));
    _sDebug::putConsole("OpenGL Version  string:\n  %s", orNull(version));
    // Read once for the whole loop, which compares it with each coreVersion.
    const int glVersion = versionOf(reinterpret_cast<const char*>(version));

    // The text belongs to the driver and must not be freed. It can be null, as in a core profile
    // context, where this query is no longer accepted; then string features are off and the others
    // depend on their core version.
    extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    printList("OpenGL EXT string:", extensions);

    // Must advance exactly as procOffset does, since term_extensions finds the slots through that
    // function.
    uint32_t offset = 0;
    for (const Feature& f : kFeatures) {
        void** slots = &procs[offset];
        // Moved on before any test, so the continue further down cannot leave later features with
        // the wrong slots.
        offset += f.procCount;
        this->*f.flag = 0;
        bool on = false;
        if (f.strings[0] != nullptr) {
            on = contains(extensions, f.strings[0]) || contains(extensions, f.strings[1]);
            // The result is dropped on purpose: the string alone has decided, and the slots are
            // filled even when the feature is off.
            fetchAll(slots, f.procs, f.procCount);
        } else {
            const bool found = fetchAll(slots, f.procs, f.procCount);
            // With version 1.4 blend_color is on even if its extension is not listed, as 14 >= 14.
            // Without the test for 0, a feature that never entered the core under these names,
            // such as shader_objects, would pass with any version.
            on = found && (listsName(extensions, f.extension) || (f.coreVersion != 0 && glVersion >= f.coreVersion));
            // Only for this feature are the missing entry points also named one by one. If all
            // were found and the version or extension failed, the inner loop prints nothing and
            // the general message below follows.
            if (!on && f.flag == &glh_helper::texture_object) {
                for (uint32_t i = 0; i < f.procCount; ++i) {
                    if (slots[i] == nullptr) _sDebug::putConsole("%s: not found", f.procs[i]);
                }
            }
        }

        // Handled apart because listing the extension is not enough here: the limit the driver
        // reports has a say too.
        if (f.flag == &glh_helper::texture_filter_anisotropic) {
            if (on) {
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_anisotropy_float);
                glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_anisotropy);
                // A limit of 16 turns the flag on. A limit of 1 leaves it off, as a ratio of 1 is
                // ordinary filtering.
                texture_filter_anisotropic = max_anisotropy > 1 ? 1 : 0;
            } else {
                _sDebug::putConsole("%s: not found", f.name);
            }
            // Goes past the general assignment, which would overwrite the flag just derived from
            // the limit with the bare result of the string test.
            continue;
        }

        this->*f.flag = on ? 1 : 0;
        if (!on) {
            _sDebug::putConsole("%s: not found", f.name);
        } else if (f.flag == &glh_helper::multi_texture) {
            // Asked only when the feature is on; for an enum it does not know, GL raises an error
            // and leaves the variable unchanged.
            glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &max_texture_units);
        } else if (f.flag == &glh_helper::texture_compression) {
            _sDebug::putConsole("texture_compression: found");
            // As many as the driver says it has, not a fixed list.
            GLint count = 0;
            // count starts at 0, so a query that fails leaves it there and the list is skipped.
            glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
            // Rejects a negative count, which would turn into a huge size, and bounds the
            // allocation at 4096 entries.
            if (count > 0 && count <= 4096) {
                std::vector<GLint> formats(static_cast<size_t>(count), 0);
                // GL writes as many values as it reported above and is told no length, so the
                // vector must have exactly that size.
                glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
                for (GLint format : formats) {
                    // The vector starts out zeroed, so a 0 marks the first entry the driver did
                    // not fill and ends the list.
                    if (format == 0) break;
                    _sDebug::putConsole(" texFormat: 0x%04x", static_cast<unsigned>(format));
                }
            }
        } else if (f.flag == &glh_helper::texture_float && !contains(extensions, f.strings[0])) {
            _sDebug::putConsole("texture_float: found. but GL_ATI_texture_float");
        }

        // Stands outside the branches above, so the wrap table is chosen once per run whether or
        // not this feature is on. It depends only on the two texture wrap extensions.
        if (f.flag == &glh_helper::blend_func_separate) {
            const bool border = contains(extensions, " GL_ARB_texture_border_clamp");
            const bool mirror = contains(extensions, "GL_ARB_texture_mirrored_repeat");
            // Tested from the most capable down: both extensions, border only, mirror only,
            // neither. With both present, a single test placed first would pick a table that
            // covers only one of them.
            _sRender::wrap_table = border && mirror ? _sRender::wrap_tableWithMirrorAndBorder
                                   : border         ? _sRender::wrap_tableWithBorder
                                   : mirror         ? _sRender::wrap_tableWithMirror
                                                    : _sRender::wrap_tableNormal;
        }
    }

    // The image reader's copy: the scene classes reach it without the engine.
    dds::g_features.textureLod = texture_lod != 0;
    // Both copies must be taken after the loop, since the loop first clears and then settles the
    // two flags.
    dds::g_features.textureFloat = texture_float != 0;

    if (contains(extensions, "GL_EXT_separate_specular_color")) {
        // Keeps the specular part of the lighting apart and adds it after texturing, so a dark
        // texture does not dim the highlights.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    } else {
        _sDebug::putConsole("separate_specular_color: not found");
    }
    if (contains(extensions, "GL_EXT_secondary_color")) {
        // Adds the secondary colour after texturing when lighting is off as well; with lighting
        // on, the setting above already does so.
        glEnable(GL_COLOR_SUM);
    } else {
        _sDebug::putConsole("secondary_color: not found");
    }
}

void glh_helper::term_extensions() {
    // Positions are computed from the table rather than written as numbers, so they stay right
    // when features are added before them.
    const uint32_t textureObject = procOffset(&glh_helper::texture_object);
    for (uint32_t i = 0; i < countOf(kTextureObjectNames); ++i) procs[textureObject + i] = nullptr;
    // glActiveTexture, glClientActiveTexture and glMultiTexCoord2fv.
    const uint32_t multiTexture = procOffset(&glh_helper::multi_texture);
    for (uint32_t i = 0; i < 3; ++i) procs[multiTexture + i] = nullptr;
    const uint32_t compression = procOffset(&glh_helper::texture_compression);
    // Clears seven slots from procs[19] on. Slots of features not treated here keep their pointers
    // until init_extensions runs again and rewrites them.
    for (uint32_t i = 0; i < countOf(kTextureCompressionNames); ++i) procs[compression + i] = nullptr;
    g_glh_helper_glx.term_glx_extensions();
}

}  // namespace qv
