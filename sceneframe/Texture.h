// KScene::Texture: a texture the game asks for on its own thread and the
// texture manager creates on the main thread, from an image file on disk,
// from an image file in memory, or empty with a size and format. Deletion
// is deferred like every GL-backed object of the framework.
#pragma once

#include <atomic>
#include <string>

#include "sceneframe/Deferred.h"

namespace _sSerial {
class _sTexture;
class _sTextureImage;
}  // namespace _sSerial

namespace KScene {

class Texture : public Deferred<Texture> {
public:
    // The manager's creation record.
    struct CreateInfo {
        Texture* texture = nullptr;
        // Null for the other two kinds.
        const void* data = nullptr;
        // Empty for the other two kinds.
        std::string fileName;
        // The memory image's bytes, or the empty texture's format (low byte).
        int size = 0;
        int width = 0;
        int height = 0;
    };

    explicit Texture(const char* fileName);
    // The bytes must stay valid until the next manager run.
    Texture(const void* data, int size);
    Texture(int width, int height, int format);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Nulls the pointer. A created texture is queued for deletion; one not
    // created yet leaves the creation queue and goes at once, so it is
    // neither created later nor leaked.
    static void destroy(Texture*& p);
    // Main thread, from the manager: true once the record has run.
    static bool createWork(Texture* p);

    // Null until created (or when the engine could not create it).
    _sSerial::_sTexture* getQv() const { return texture_.load(std::memory_order_acquire); }
    _sSerial::_sTextureImage* getImage() const { return image_; }
    const CreateInfo& getCreateInfo() const { return info_; }
    // The CPU buffer of an empty texture; null without one.
    void* lock();
    // Uploads the buffer to mip level 0.
    void unlock();

private:
    std::atomic<_sSerial::_sTexture*> texture_{nullptr};
    _sSerial::_sTextureImage* image_ = nullptr;
    CreateInfo info_;
};

}  // namespace KScene
