// Writes the default fixture scene to the paths given (their extensions pick
// the kind: qfo, qfz, ...), for tests that must not link the fixture
// writer. Exit status 0 when every file was written.
#include <cstdio>

#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "tools/writers/SceneFixture.h"

int main(int argc, char** argv) {
    pelorin::System::initializeSystem(0);
    int status = 0;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
    if (db == nullptr) status = 1;
    for (int i = 1; i < argc && db != nullptr; ++i) {
        pelorin::Serializer serializer;
        if (!serializer.serialize(db, argv[i], "fixture")) {
            std::fprintf(stderr, "cannot write %s\n", argv[i]);
            status = 1;
        }
    }
    if (db != nullptr) db->unlink();
    pelorin::System::terminateSystem();
    return status;
}
