// Fuzz target: any bytes as a stage's camera file and as its scene file,
// from a block of exactly their size. The parsers stay within the length,
// keep no more sub lights than the planar-shadow lights and leave a
// direction of length 1 or 0.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "game/court/StageText.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/FullResourceTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the planar-shadow lights; the rest is the text.
    const long lights = size > 0 ? data[0] % 6 : 1;
    const size_t n = size > 0 ? size - 1 : 0;
    auto text = std::make_unique<char[]>(n > 0 ? n : 1);
    if (n > 0) std::memcpy(text.get(), data + 1, n);

    stagetext::CameraData camera;
    camera.initialize(text.get(), static_cast<int>(n));
    fuzz::require(camera.count >= 0 && static_cast<size_t>(camera.count) <= n / 3 + 1);
    fuzz::require((camera.count == 0) == (camera.points == nullptr));
    camera.terminate();

    tennis::slPlaner_shadow_ = lights;
    stagetext::SceneData scene(text.get(), static_cast<int>(n));
    fuzz::require(scene.subLightCount >= 0 && scene.subLightCount <= lights);
    fuzz::require((scene.subLightCount == 0) == (scene.subLightPositions == nullptr));
    const _sSerial::_sVector3d d = scene.direction;
    if (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) {
        const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        fuzz::require(length == 0.0 || std::fabs(length - 1.0) < 1e-3);
    }
    scene.setGlare(true);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(std::string("\x01") + "1,2,3\n4,5\n# comment\n6,7,8 # end\r\n");
    seeds->push_back(std::string("\x04") +
                     "VECTOR:0,3,4\nBEGIN:2\nCOLOR:1,0,0\nAMBIENT:1,1,1\nEND\nSUB_POS:1,2,3\nSUB_POS:4,5,6\n"
                     "SUB_INTENSITY:80\nSUB_COLOR:1,1,1\nBLUR:2\nGLARE_SCALE:2\nGLARE_BIAS:0.5\n");
    seeds->push_back(std::string("\x02") + "#\x82\xa0\nBEGIN:1\x82\nCOLOR:1:2,3,4,5\x90");
    // The project's own tree's texts.
    seeds->push_back(std::string("\x03") + resourcetree::cameraText(3));
    seeds->push_back(std::string("\x02") + resourcetree::sceneText(7));
}
