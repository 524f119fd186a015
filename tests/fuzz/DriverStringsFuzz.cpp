// Fuzz target: the driver's version and extension strings as GL extension
// loading reads them (fabricated through the counting interposer, no
// display). Whatever the text, loading ends, the wrap table is one of the
// four, every flag is 0 or 1, and an entry-point feature is on exactly
// when its extension is a whole name of the list or the version has it in
// the core.
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "tests/src/scene/GlSpy.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool listed(const std::string& list, const char* name) {
    std::istringstream words(list);
    std::string word;
    while (std::getline(words, word, ' '))
        if (word == name) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The version up to the first NUL, the extensions after it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\0');
    const std::string version = text.substr(0, cut);
    const std::string extensions = cut == std::string::npos ? "" : text.substr(cut + 1);
    glspy::reset();
    glspy::fakeString(GL_VERSION, version.c_str());
    glspy::fakeString(GL_EXTENSIONS, extensions.c_str());
    glspy::fakeProcs(glspy::Procs::Any);
    qv::g_glh_helper.init_extensions();

    const uint32_t* table = _sRender::wrap_table;
    require(table == _sRender::wrap_tableNormal || table == _sRender::wrap_tableWithMirror ||
            table == _sRender::wrap_tableWithBorder || table == _sRender::wrap_tableWithMirrorAndBorder);
    const qv::glh_helper& g = qv::g_glh_helper;
    for (uint8_t flag : {g.texture_object, g.multi_texture, g.depth_texture, g.shader_objects, g.vertex_shader,
                         g.fragment_shader, g.texture_float, g.copy_texture, g.framebuffer_object,
                         g.texture_filter_anisotropic})
        require(flag <= 1);
    // The whole extension strings (a NUL inside ends them for the loader).
    const std::string loaded = extensions.substr(0, extensions.find('\0'));
    require(g.shader_objects == (listed(loaded, "GL_ARB_shader_objects") ? 1 : 0));
    require(g.framebuffer_object == (listed(loaded, "GL_EXT_framebuffer_object") ? 1 : 0));
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const std::string nul(1, '\0');
    seeds->push_back("4.5 (Compatibility Profile) Mesa" + nul +
                     "GL_ARB_multitexture GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader "
                     "GL_EXT_framebuffer_object GL_ARB_texture_border_clamp GL_ARB_texture_mirrored_repeat");
    seeds->push_back("1.1" + nul + "GL_ARB_texture_border_clamp GL_ARB_shader_objectsX GL_EXT_framebuffer_object ");
    seeds->push_back("" + nul + " GL_ATI_texture_float  GL_ARB_depth_texture" + nul + "GL_ARB_shader_objects");
    seeds->push_back("99999999999999999999.99999999999999" + nul + std::string(5000, 'G'));
}
