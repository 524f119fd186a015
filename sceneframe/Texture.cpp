/*
 * Builds engine textures from a stored request. Each constructor fills info_ and queues the
 * object; the manager later runs createWork, which takes memory data first, then a file name, then
 * an empty texture. getQv stays null until that has worked, and lock and unlock do nothing while
 * it is null.
 */
#include "sceneframe/Texture.h"

#include "runtime/object/ClassObject.h"
#include "src/scene/Debug.h"
#include "src/scene/Scene.h"
#include "src/serial/Texture.h"
#include "src/serial/TextureImage.h"

namespace KScene {

Texture::Texture(const char* fileName) {
    info_.texture = this;
    info_.fileName = fileName != nullptr ? fileName : "";
    Framework::lockExecute();
    _sDebug::putConsole("TEXTURE CREATION REQUEST: %s", info_.fileName.c_str());
    queueCreate(this);
    Framework::unlockExecute();
}

Texture::Texture(const void* data, int size) {
    info_.texture = this;
    info_.data = data;
    info_.size = size;
    Framework::lockExecute();
    _sDebug::putConsole("TEXTURE CREATION REQUEST: (from data)");
    queueCreate(this);
    Framework::unlockExecute();
}

// The size record carries the format here, since there is no byte count. createWork cuts width and
// height to 16 bits, so 65536 would become 0.
Texture::Texture(int width, int height, int format) {
    info_.texture = this;
    info_.size = format;
    info_.width = width;
    info_.height = height;
    Framework::lockExecute();
    _sDebug::putConsole("TEXTURE CREATION REQUEST: (empty texture)");
    queueCreate(this);
    Framework::unlockExecute();
}

Texture::~Texture() {
    _sSerial::_sTexture* texture = texture_.exchange(nullptr);
    // A texture that came with an image drops its own link and the image's; one without goes
    // through _sScene::destroyTexture before its unlink.
    if (image_ != nullptr) {
        image_->unlink();
        if (texture != nullptr) texture->unlink();
    } else if (texture != nullptr) {
        _sScene::destroyTexture(texture);
        texture->unlink();
    }
    image_ = nullptr;
}

bool Texture::createWork(Texture* p) {
    _sSerial::_sTexture* texture = nullptr;
    _sSerial::_sTextureImage* image = nullptr;
    const CreateInfo& info = p->info_;
    if (info.data != nullptr) {
        // A negative size names no bytes.
        if (info.size > 0)
            _sScene::createTextureFromMemory(info.data, static_cast<uint32_t>(info.size), &texture, &image);
    } else if (!info.fileName.empty()) {
        _sScene::createTextureFromFile(info.fileName.c_str(), &texture, &image);
    } else {
        texture = pelorin::createObject<_sSerial::_sTexture>();
        if (texture != nullptr)
            _sScene::createTexture(texture, static_cast<uint16_t>(info.width), static_cast<uint16_t>(info.height),
                                   static_cast<_sScene::TEXTURE_FORMAT>(info.size & 0xFF));
    }
    // Set before the release store, so a thread that sees the texture through getQv sees its image
    // too.
    p->image_ = image;
    p->texture_.store(texture, std::memory_order_release);
    // The memory image is not read again.
    p->info_.data = nullptr;
    _sDebug::putConsole("TEXTURE CREATE: %p", static_cast<void*>(p));
    return true;
}

void Texture::destroy(Texture*& p) {
    if (p == nullptr) return;
    Texture* object = p;
    p = nullptr;
    Lock::enter();
    // Null also covers a texture whose creation ran and failed; it takes the direct branch like
    // one still waiting.
    if (object->getQv() != nullptr) {
        Deferred<Texture>::destroy(object);
    } else {
        unqueueCreate(object);
        delete object;
    }
    Lock::leave();
}

void* Texture::lock() {
    _sSerial::_sTexture* texture = getQv();
    return texture != nullptr ? texture->lockImage(nullptr, 0) : nullptr;
}

void Texture::unlock() {
    _sSerial::_sTexture* texture = getQv();
    if (texture != nullptr) texture->unlockImage(0);
}

}  // namespace KScene
