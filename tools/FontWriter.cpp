/*
 * Turns a plain font description into a tree of reference-counted database objects and then into
 * file bytes held in memory. writeFont runs build and write in that order; build calls writePages,
 * which wraps each page's DDS image in a scene and serialises that scene into a blob for the
 * font's texture resource. Both the scene and the font pass through the same serialize helper.
 * Failures travel upwards as null or an empty byte vector, and what was built so far is unlinked
 * on the way.
 */
#include "tools/FontWriter.h"

#include <cstdio>
#include <string>

#include "font/KerningInfo.h"
#include "font/TextureResource.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/Serializer.h"
#include "runtime/platform/Platform.h"
#include "src/serial/SceneDatabase.h"
#include "tools/DdsWriter.h"

namespace fontwriter {

namespace {

// Stores a new object, with its creation reference, in each slot.
template <class T, class Fill>
bool fillVector(pelorin::ObjectVector<T, true>& vector, size_t count, Fill fill) {
    // The slots exist before any object does, so a failed creation leaves the later ones unfilled;
    // callers must give up the whole owner on false rather than use the vector.
    if (!vector.setArraySize(static_cast<int32_t>(count))) return false;
    for (size_t i = 0; i < count; ++i) {
        T* element = pelorin::createObject<T>();
        if (element == nullptr) return false;
        fill(*element, i);
        // The slot takes over the creation reference, so no unlink follows here.
        vector.data[i] = element;
    }
    return true;
}

// The bytes a stream wrote.
Bytes bytesOf(const pelorin::MemoryStream& memory) {
    const auto& buffer = memory.getWriteBuffer();
    // Returns before asking for a pointer to the first byte of a buffer that has none.
    if (buffer.getSize() == 0) return {};
    return Bytes(buffer.getPtr(0), buffer.getPtr(0) + buffer.getSize());
}

// root's tree written through the handler of `processorPath`'s extension, to
// the stream chain of `chainPath`'s extension over memory.
Bytes serialize(pelorin::Object* root, const char* chainPath, const char* processorPath, const char* name) {
    // Lets callers pass on a failed build without checking it first.
    if (root == nullptr) return {};
    pelorin::Serializer serializer;
    auto* memory = new pelorin::MemoryStream();
    if (memory == nullptr) return {};
    memory->initializeWriteBuffer(0);
    // A compressed kind comes wrapped in its adapter, which then owns the
    // memory stream; a plain kind is written to it directly.
    pelorin::Stream* chain = serializer.createStreamChain(chainPath, true, memory);
    // No chain means nothing took over the memory stream, so it is still freed here.
    if (chain == nullptr) {
        delete memory;
        return {};
    }
    const bool ok = serializer.serialize(root, processorPath, name, chain);
    // Bytes may still sit in the adapter, so the flush has to come before both the error check and
    // the copy.
    chain->flush();
    Bytes out = ok && !chain->hasWriteError() ? bytesOf(*memory) : Bytes();
    // Frees the memory stream in both cases, as its owner or because chain is that stream itself.
    // The copy in out must therefore be made before this.
    delete chain;
    return out;
}

}  // namespace

// Copies the description into a new database. Every failure after creation only clears ok, which
// skips the remaining steps and leads to the single unlink at the end.
dalvent::Database* build(const FontSpec& spec) {
    auto* db = pelorin::createObject<dalvent::Database>();
    if (db == nullptr) return nullptr;
    db->id.set(spec.id.c_str());
    db->platform.set(spec.platform.c_str());
    db->library.set(spec.library.c_str());
    db->name.set(spec.name.c_str());
    db->comment.set(spec.comment.c_str());
    db->flags = spec.flags;
    db->point = spec.point;
    db->max_ascent = spec.max_ascent;
    db->max_descent = spec.max_descent;
    db->max_glyph_w = spec.max_glyph_w;
    db->max_glyph_h = spec.max_glyph_h;
    db->glyph_margin = spec.glyph_margin;
    db->tex_page = static_cast<uint32_t>(spec.pages.size());
    // The first page's size stands for all pages, while only the last page's height is stored
    // separately. Pages of mixed sizes are therefore not described fully.
    if (!spec.pages.empty()) {
        db->tex_w = spec.pages.front().width;
        db->tex_h = spec.pages.front().height;
        db->tex_last_h = spec.pages.back().height;
    }
    // A given count is stored even if it disagrees with the glyphs, whereas the vector below
    // always has the real size. The derived count is cut to 16 bits, so 65536 glyphs would store
    // 0.
    db->glyph_cnt = spec.glyph_cnt.value_or(static_cast<uint16_t>(spec.glyphs.size()));

    // The fill does nothing because it cannot report failure, and filling a glyph includes
    // creating its kerning pairs, which can fail. The loop below does that work and stops at the
    // first failure.
    bool ok = fillVector(db->glyph, spec.glyphs.size(), [](dalvent::Glyph&, size_t) {});
    for (size_t i = 0; ok && i < spec.glyphs.size(); ++i) {
        const GlyphSpec& s = spec.glyphs[i];
        dalvent::Glyph& g = *db->glyph.data[i];
        g.code = s.code;
        g.cell_inc_x = s.cell_inc_x;
        g.cell_inc_y = s.cell_inc_y;
        g.page = s.page;
        g.origin_x = s.origin_x;
        g.origin_y = s.origin_y;
        g.box_x1 = s.box_x1;
        g.box_y1 = s.box_y1;
        g.box_x2 = s.box_x2;
        g.box_y2 = s.box_y2;
        g.kerning_info_cnt = s.kerning_info_cnt.value_or(static_cast<uint16_t>(s.kerning.size()));
        ok = fillVector(g.kerning_info, s.kerning.size(), [&s](dalvent::KerningInfo& k, size_t j) {
            k.second = s.kerning[j].second;
            k.amount = s.kerning[j].amount;
        });
    }

    // A ready pageFile wins, and writePages is then not run at all. The page geometry above still
    // comes from spec.pages, so a caller giving only pageFile leaves those fields as the object
    // was created.
    const Bytes pages = !spec.pageFile.empty() ? spec.pageFile : spec.pages.empty() ? Bytes() : writePages(spec.pages);
    if (pages.empty()) {
        // Page images that could not be written fail the font.
        ok = ok && spec.pages.empty();
    } else if (ok) {
        const auto size = static_cast<uint32_t>(pages.size());
        // The lambda has no way to fail the fill. If the allocation fails nothing is attached, and
        // the size comparison below turns that into an error.
        ok = fillVector(db->texture, 1, [&](dalvent::TextureResource& t, size_t) {
            if (auto* blob = static_cast<unsigned char*>(kiv::Platform::malloc(size))) {
                kiv::Platform::fastMemCopy(blob, pages.data(), size);
                t.file.attach(blob, size);
            }
        });
        ok = ok && db->texture.data[0]->file.getSize() == size;
    }
    if (!ok) {
        // Gives back the creation reference, which on success passes to the caller instead.
        db->unlink();
        return nullptr;
    }
    return db;
}

Bytes writeDds(const PageImage& page) {
    return ddswriter::write(page.width, page.height, page.texels, false, page.format);
}

Bytes writePages(const std::vector<PageImage>& pages) {
    auto* scene = pelorin::createObject<_sSerial::_sSceneDatabase>();
    if (scene == nullptr) return {};
    scene->name.set("pages");
    scene->fullName.set("|pages");
    scene->version = _sSerial::_sSceneDatabase::kVERSION_LIMIT;
    scene->platform = _sSerial::_sSceneDatabase::kPLATFORM;
    // One failed page stops the loop and empties the result, so a scene with only some of its
    // pages is never returned.
    bool ok = true;
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        const std::string name = "page" + std::to_string(i);
        const std::string fullName = "|" + name;
        const std::string fileName = name + ".dds";
        auto* image = pelorin::createObject<_sSerial::_sTextureImage>();
        auto* texture = pelorin::createObject<_sSerial::_sTexture>();
        // Both objects are created before the check, so one may exist without the other; the
        // unlinks at the end of the loop test each separately.
        ok = image != nullptr && texture != nullptr;
        if (ok) {
            const Bytes dds = writeDds(pages[i]);
            image->name.set(name.c_str());
            image->fullName.set(fullName.c_str());
            image->setFileName(fileName.c_str());
            ok = image->readFileFromMemory(dds.data(), static_cast<uint32_t>(dds.size()));
            texture->name.set(name.c_str());
            texture->fullName.set(fullName.c_str());
            texture->fileName.set(fileName.c_str());
            texture->width = pages[i].width;
            texture->height = pages[i].height;
            texture->format = pages[i].format == ddswriter::Format::A4R4G4B4 ? 2 : 1;
            // Glyphs are sampled inside their boxes: clamped, filtered, one level.
            texture->wrapU = 2;
            texture->wrapV = 2;
            texture->minFilter = 1;
            texture->magFilter = 1;
            texture->mipFilter = 3;
            texture->textureImage = image;
            // The short circuit keeps an image whose bytes could not be read out of the scene, and
            // a texture out if its image was not added.
            ok = ok && scene->addTextureImage(image) && scene->addTexture(texture);
        }
        // Drops this function's own creation references, on success and failure alike.
        if (image != nullptr) image->unlink();
        if (texture != nullptr) texture->unlink();
    }
    // The scene has to stay alive until it has been serialised, hence the unlink only afterwards.
    Bytes out = ok ? serialize(scene, "pages.qfo", "pages.qfo", "pages") : Bytes();
    scene->unlink();
    return out;
}

Bytes write(dalvent::Database* db, const char* extension, ByteOrder order) {
    if (db == nullptr || extension == nullptr) return {};
    // Only the extension matters, as no file is opened. For "dxz" in big-endian order the chain
    // path stays "font.dxz", so the output is still compressed, while the processor path becomes
    // "font.pqb".
    const std::string path = std::string("font.") + extension;
    // The byte order is the chunk processor's; the handlers of the object
    // system's own plain kinds give the big-endian one.
    const char* processorPath = order == ByteOrder::BigEndian ? "font.pqb" : path.c_str();
    // A name whose size is at most 1 counts as empty and is replaced by "font".
    return serialize(db, path.c_str(), processorPath, db->name.getSize() > 1 ? db->name.getPtr(0) : "font");
}

// The database lives only for this call. When build fails, write receives null and returns the
// empty result, so no separate check is needed.
Bytes writeFont(const FontSpec& spec, const char* extension, ByteOrder order) {
    dalvent::Database* db = build(spec);
    Bytes out = write(db, extension, order);
    if (db != nullptr) db->unlink();
    return out;
}

bool saveFile(const char* path, const Bytes& bytes) {
    FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (f == nullptr) return false;
    // No bytes is a valid request and leaves an empty file; an existing file is truncated either
    // way.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, since buffered bytes may only reach the disk there.
    return std::fclose(f) == 0 && ok;
}

}  // namespace fontwriter
