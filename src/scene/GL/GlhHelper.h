// qv::glh_helper and qv::glh_helper_glx: what the graphics driver offers.
// At graphics start init_extensions fetches the GL and GLX entry points by
// name, reads the driver's strings and decides one flag per feature; the
// renderer reads the flags to choose its paths. The program calls GL and
// GLX directly from the GL library; the fetched entry points only decide
// the flags. Main thread only.
//
// The system's dispatch library answers glXGetProcAddressARB for any name,
// so a feature found by its entry points also needs its extension in the
// driver's extension string (or a GL version that has it in the core).
#pragma once

#include <cstdint>

namespace qv {

// Looks name up with "ARB", then "EXT", then as it is; stores the first
// address found (null when none) in slot and answers it. Null slot or name:
// null, nothing stored.
void* sGLH_GET_EXTPROC_notype(void** slot, const char* name);

class glh_helper_glx {
public:
    static constexpr uint32_t kGlx13Count = 37;

    // The GLX 1.3 slots, by exact name; run by the construction of the GL
    // object and undone at process exit.
    void create_glx();
    void destroy_glx();
    // swap_control, video_sync, fbconfig and pbuffer; needs the open
    // display.
    void init_glx_extensions();
    void term_glx_extensions();

    void* glx13[kGlx13Count] = {};
    uint8_t swap_control = 0;
    void* swap_control_procs[1] = {};
    uint8_t video_sync = 0;
    void* video_sync_procs[2] = {};
    uint8_t fbconfig = 0;
    void* fbconfig_procs[6] = {};
    uint8_t pbuffer = 0;
    void* pbuffer_procs[5] = {};
};

class glh_helper {
public:
    static constexpr uint32_t kCoreCount = 315;
    static constexpr uint32_t kFeatureProcCount = 256;

    glh_helper();
    ~glh_helper();

    // The whole start-up: GLX first, the core list, the strings, the
    // features in order, the wrap table, the two lighting switches. Needs a
    // current GL context and the open display.
    void init_extensions();
    // Clears the texture, multitexture and compressed-texture slots; the
    // flags stay.
    void term_extensions();

    // glGetString(GL_EXTENSIONS) of the context that started the graphics.
    const char* extensions = nullptr;
    void* core[kCoreCount] = {};
    // The features' entry points, feature after feature in table order.
    void* procs[kFeatureProcCount] = {};

    uint8_t texture_object = 0;
    uint8_t blend_color = 0;
    uint8_t polygon_offset = 0;
    uint8_t texture_lod = 0;
    uint8_t blend_minmax = 0;
    uint8_t draw_range_elements = 0;
    uint8_t multi_texture = 0;
    int32_t max_texture_units = 1;
    uint8_t transpose_matrix = 0;
    uint8_t multisample = 0;
    uint8_t texture_env_add = 0;
    uint8_t texture_cube_map = 0;
    uint8_t texture_compression = 0;
    uint8_t point_parameters = 0;
    uint8_t texture_env_combine = 0;
    uint8_t texture_env_crossbar = 0;
    uint8_t depth_texture = 0;
    uint8_t shadow = 0;
    uint8_t blend_func_separate = 0;
    uint8_t window_pos = 0;
    uint8_t vertex_program = 0;
    uint8_t fragment_program = 0;
    uint8_t vertex_buffer_object = 0;
    uint8_t occlusion_query = 0;
    uint8_t shader_objects = 0;
    uint8_t vertex_shader = 0;
    uint8_t fragment_shader = 0;
    uint8_t texture_non_power_of_two = 0;
    uint8_t point_sprite = 0;
    uint8_t fragment_program_shadow = 0;
    uint8_t draw_buffers = 0;
    uint8_t texture_rectangle = 0;
    uint8_t color_buffer_float = 0;
    uint8_t half_float_pixel = 0;
    uint8_t texture_float = 0;
    uint8_t pixel_buffer_object = 0;
    uint8_t abgr = 0;
    uint8_t copy_texture = 0;
    uint8_t vertex_array = 0;
    uint8_t texture_filter_anisotropic = 0;
    float max_anisotropy_float = 1.0f;
    int32_t max_anisotropy = 1;
    uint8_t framebuffer_object = 0;
    uint8_t NV_texture_env_combine4 = 0;
    uint8_t NV_fence = 0;
    uint8_t NV_multisample_filter_hint = 0;
    uint8_t ATI_texture_env_combine3 = 0;
};

extern glh_helper_glx g_glh_helper_glx;
extern glh_helper g_glh_helper;

}  // namespace qv
