// _sSerial::_sTextureImage: one image file carried inside a scene file, byte
// for byte (DDS in this system); the textures that name it sample it.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/String.h"
#include "src/serial/File.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sTextureImage : public _sResource {
    PELORIN_CLASS(_sSerial, _sTextureImage, _sResource, file, maxMipmapLevel, fileName)

public:
    void setFileName(const char* name) { fileName.set(name); }
    // Null when the name is empty.
    const char* getFileName() const;
    void setFileSize(uint32_t size) { file.setFileSize(size); }
    uint32_t getFileSize() const { return file.getFileSize(); }
    void setMaxMipmapLevel(uint8_t level) { maxMipmapLevel = level; }
    uint8_t getMaxMipmapLevel() const { return maxMipmapLevel; }
    // This blob is emptied, then takes a copy of the other's bytes.
    void setFile(const _sFile& other) { file = other; }
    _sFile& getFile() { return file; }
    // The image bytes, or null.
    const void* getTexFile() const { return file.getBuffer(); }
    // The whole file at path; false when it cannot be read.
    bool readFile(const char* path) { return file.readFile(path); }
    // A copy of the bytes; false for null data.
    bool readFileFromMemory(const void* data, uint32_t size) { return file.readFileFromMemory(data, size); }
    // Releases the image bytes; the GL texture stays.
    void deleteTextureFile() { file.destroy(); }

    // Clears the run-time members.
    void postCreate() override;
    // Deletes the GL texture.
    void preDestroy() override;
    // Creates the GL texture once (main thread); false, with a report, when
    // the blob holds no bytes.
    bool initialize();
    // A GL texture from the bytes: DDS images (checked against size) with
    // their levels and faces; anything else leaves it empty. Always true.
    bool createFromMemory(const void* data, uint32_t size);
    bool isCubemap() const { return cubeMap; }
    bool isInitialized() const { return initialized; }
    uint32_t getTextureName() const { return textureName; }
    uint32_t getTextureTarget() const { return textureTarget; }
    // Deletes the GL texture and releases the bytes.
    void terminate();

    // The image file's bytes; required in files.
    _sFile file;
    // Highest mipmap level of the image.
    uint8_t maxMipmapLevel;
    pelorin::String fileName;

protected:
    // Not stored in files.
    bool initialized = false;
    bool cubeMap = false;
    uint32_t textureName = 0;
    uint32_t textureTarget = 0;
};

}  // namespace _sSerial
